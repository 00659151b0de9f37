// The document sample page (pdf-sample.html): no screen of the product links to it, and the core
// serves it only to a window started with VELNO_QA_PAGE=pdf-sample.html; tests open it to save
// the sample document through each PDF export command, with the save dialog answered by its test
// override or by a person.
import { byteArray, callCommand } from "../commandModule";
import { unexpectedFailure } from "../invoke";
import { traceFocus } from "../traceFocus";
import { estimatesApi } from "../../screens/estimates/api";
import { inspectionsApi } from "../../screens/inspections/api";
import { serviceOrdersApi } from "../../screens/service_orders/api";
import { createSamplePdf, type SampleKind } from "./sample";

const exports: Array<{ kind: SampleKind; label: string; save: (bytes: Uint8Array) => Promise<string | null> }> = [
  { kind: "inspection", label: "Vistoria", save: (bytes) => inspectionsApi.exportPdf(bytes, 7) },
  { kind: "estimate", label: "Orçamento", save: (bytes) => estimatesApi.export(bytes, 42, 3) },
  { kind: "serviceOrder", label: "Ordem de serviço", save: (bytes) => serviceOrdersApi.export(bytes, 12) },
  {
    kind: "report",
    label: "Relatório",
    save: (bytes) => callCommand<string | null>("export_report_pdf", { bytes: byteArray(bytes) }),
  },
];

const actions = document.getElementById("actions")!;
const answer = document.getElementById("answer")!;

for (const { kind, label, save } of exports) {
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = label;
  button.addEventListener("click", async () => {
    answer.textContent = "Gerando…";
    try {
      const path = await save(await createSamplePdf(kind));
      answer.textContent = path === null ? "Cancelado." : `Salvo em ${path}`;
    } catch (failure) {
      answer.textContent = typeof failure === "string" ? failure : failure instanceof Error ? failure.message : unexpectedFailure;
    }
  });
  actions.append(button);
}
if (window.__VELNO__?.trace) traceFocus();
(actions.firstElementChild as HTMLButtonElement | null)?.focus();
