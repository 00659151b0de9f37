// The inspections screen over a stand-in desktop bridge: what it refuses on the page before the
// core is asked, and what it asks while the workspace is still loading.
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { installDesktop } from "../../testing/desktopHost";
import type { Workspace } from "../registers/workspace";
import { Inspections, type InspectionsProps } from "./Inspections";
import { newInspectionDraft, type InspectionDetail, type InspectionSummary } from "./inspectionModel";

const vehicleId = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
const archivedEmployee = "7a1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";

const workspace: Workspace = {
  workshop: { name: "Oficina", phone: "", email: "", address: "", logo: null },
  customers: [{ id: "c1", name: "Maria Lima", document: null, phone: null, email: null, address: null, notes: null, archived_at: null }],
  vehicles: [{ id: vehicleId, customer_id: "c1", plate: "ABC1D23", brand: "Fiat", model: "Uno", year: null, color: null, notes: null, archived_at: null }],
  database_path: "",
  schema_version: 17,
};

const detail: InspectionDetail = {
  ...newInspectionDraft(vehicleId, "general"),
  checklist_template: null,
  id: "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b",
  number: 3,
  inspected_at: "2026-03-05T14:30",
  employee_id: archivedEmployee,
  responsible: "Rui Antigo",
  status: "draft",
  version: 2,
  created_at: "2026-03-05T17:30:00.000Z",
  updated_at: "2026-03-05T17:30:00.000Z",
  completed_at: null,
  snapshot: null,
  history: [],
  photos: [],
};

const row: InspectionSummary = {
  id: detail.id,
  number: 3,
  vehicle_id: vehicleId,
  plate: "ABC1D23",
  vehicle: "Fiat Uno",
  customer: "Maria Lima",
  status: "draft",
  responsible: "Rui Antigo",
  employee_id: archivedEmployee,
  created_at: detail.created_at,
  completed_at: null,
};

function core() {
  return installDesktop(async (name) => {
    switch (name) {
      case "list_employees":
        return [{ id: archivedEmployee, name: "Rui Antigo", role: "", archived_at: "2026-01-01T00:00:00.000Z" }];
      case "list_inspections":
        return [row];
      case "get_inspection":
        return detail;
      default:
        throw `unexpected ${name}`;
    }
  });
}

function props(patch: Partial<InspectionsProps> = {}): InspectionsProps {
  const ignore = () => {};
  return {
    query: "",
    onClearQuery: ignore,
    onDirty: ignore,
    onBusy: ignore,
    open: ignore,
    workspace,
    canSave: true,
    preferences: null,
    vehicleId: null,
    initialInspectionId: null,
    ...patch,
  };
}

const calls = (host: ReturnType<typeof core>) => host.mock.calls.map(([name]) => name);

describe("the inspections screen", () => {
  it("asks nothing and offers no new inspection while the workspace loads", async () => {
    const host = core();
    render(<Inspections {...props({ workspace: null })} />);
    expect(screen.getByRole("button", { name: "Nova vistoria" })).toBeDisabled();
    expect(screen.getByText("Aguardando dados locais")).toBeInTheDocument();
    await new Promise((resolve) => setTimeout(resolve, 50));
    expect(host).not.toHaveBeenCalled();
  });

  it("refuses to complete with an archived responsible without asking the core", async () => {
    const host = core();
    render(<Inspections {...props({ initialInspectionId: detail.id })} />);
    await screen.findByText("#000003 · Rascunho");
    expect(screen.getByText(/O funcionário selecionado está arquivado ou indisponível/)).toBeInTheDocument();
    await userEvent.click(screen.getByRole("button", { name: "Concluir vistoria" }));
    const dialog = screen.getByRole("dialog", { name: "Concluir vistoria?" });
    await userEvent.click(within(dialog).getByRole("button", { name: "Confirmar conclusão" }));
    expect(await within(dialog).findByText("Selecione um funcionário ativo, salve o rascunho e tente concluir novamente.")).toBeInTheDocument();
    expect(calls(host)).not.toContain("transition_inspection");
  });

  it.each([
    ["31 photographs", Array.from({ length: 31 }, (_, n) => new File(["x"], `f${n}.jpg`, { type: "image/jpeg" })), "Limite de 30 fotografias por vistoria."],
    ["a GIF", [new File(["x"], "a.gif", { type: "image/gif" })], "Use PNG, JPEG ou WebP de até 10 MB por arquivo."],
  ])("refuses %s before saving anything", async (_case, files, message) => {
    const host = core();
    render(<Inspections {...props({ initialInspectionId: detail.id })} />);
    await screen.findByText("#000003 · Rascunho");
    await userEvent.click(screen.getByRole("button", { name: "Fotografias" }));
    fireEvent.change(screen.getByLabelText("Selecionar fotografias"), { target: { files } });
    expect(await screen.findByText(message)).toBeInTheDocument();
    await waitFor(() => expect(calls(host)).not.toContain("save_inspection"));
  });

  it("opens on the damages tab when the map comes first, and holds printing and leaving while edits are unsaved", async () => {
    core();
    const settings = { map_first: true } as InspectionsProps["preferences"];
    render(<Inspections {...props({ initialInspectionId: detail.id, preferences: settings })} />);
    await screen.findByText("#000003 · Rascunho");
    const sections = screen.getByRole("navigation", { name: "Seções da vistoria" });
    expect(within(sections).getByRole("button", { name: "Avarias" })).toHaveAttribute("aria-current", "page");
    expect(screen.getByRole("button", { name: "Gerar PDF" })).toBeEnabled();
    await userEvent.click(screen.getByRole("button", { name: "Para-brisa, 0 avarias registradas" }));
    await userEvent.click(screen.getByRole("button", { name: "Adicionar avaria" }));
    const editor = screen.getByRole("dialog", { name: "Nova avaria" });
    await userEvent.type(within(editor).getByLabelText(/^Descrição/), "Trinca");
    await userEvent.click(within(editor).getByRole("button", { name: "Aplicar avaria ao rascunho" }));
    expect(screen.getByText("Há alterações não salvas.")).toBeInTheDocument();
    for (const name of ["Gerar PDF", "Concluir vistoria", "Cancelar vistoria", "Ficha do veículo"])
      expect(screen.getByRole("button", { name })).toBeDisabled();
    await userEvent.click(screen.getByRole("button", { name: "Todas as vistorias" }));
    expect(screen.getByRole("dialog", { name: "Descartar alterações não salvas?" })).toBeInTheDocument();
  });
});
