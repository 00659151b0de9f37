// The service-order PDF: an A4 document laid out on the page from the order document, for the
// customer (no task or material notes, no history) or for internal use (with them). It never
// shows prices, costs or margins. The core saves the bytes.
import { formatCivilDate, isCivilDate } from "../../lib/dates";
import { createPdfDocument, type PdfDocument } from "../../lib/pdf/document";
import { eachPage, fitIntoBox } from "../../lib/pdf/geometry";
import { labelOf, workSpecialtyLabels, type LabelTable } from "../../lib/labels";
import { materialUnitLabels, type OrderDocument } from "./orderDocument";
import { materialStatusLabels, orderStatusLabels, priorityLabels, sixDigits, taskStatusLabels } from "./vocabulary";

const ink = "#172434";
const footerInk = "#667085";
const left = 16;
const wrapWidth = 178;
const topWithoutLogo = 19;
const topWithLogo = 42;
const lineLimit = 274;
const sectionLimit = 252;
const pageTop = 22;
const footerBaseline = 289;

/** The history's labels: the seven order actions only; any other action prints its code. */
const pdfEventLabels: LabelTable = {
  created: "OS criada",
  header: "Dados operacionais atualizados",
  task: "Tarefa registrada ou atualizada",
  material: "Material registrado ou atualizado",
  status: "Status alterado",
  note: "Ocorrência registrada",
  correction: "Correção rastreável registrada",
};

export const documentTitle = (number: number) => `Ordem de Serviço ${sixDigits(number)}`;

/** An instant as local date and time in the Brazilian form; an unreadable text unchanged. */
function localDateTime(text: string | null | undefined): string {
  if (!text) return "";
  const instant = new Date(text);
  return Number.isNaN(instant.getTime()) ? text : instant.toLocaleString("pt-BR");
}

const dueText = (text: string | null | undefined) => (text && isCivilDate(text) ? formatCivilDate(text) : "Não informada");

/** Thousandths as a Brazilian number with at most three decimals ("1,5", "1.000"). */
export function pdfQuantity(milli: number): string {
  const negative = milli < 0;
  const magnitude = Math.abs(milli);
  const whole = Math.trunc(magnitude / 1000).toLocaleString("pt-BR");
  const fraction = String(magnitude % 1000).padStart(3, "0").replace(/0+$/, "");
  return `${negative ? "-" : ""}${whole}${fraction ? `,${fraction}` : ""}`;
}

/** The flowing writer of the layout: text blocks and section headings with their page breaks. */
class Writer {
  constructor(
    private readonly doc: PdfDocument,
    public y: number,
  ) {}

  block(text: string, size = 10, bold = false): void {
    this.doc.font(bold ? "bold" : "normal", size);
    this.doc.textColor(ink);
    for (const line of this.doc.splitText(text || "Não informado", wrapWidth)) {
      if (this.y > lineLimit) {
        this.doc.addPage();
        this.y = pageTop;
      }
      this.doc.text(line, left, this.y);
      this.y += size * 0.48 + 1.5;
    }
    this.y += 2;
  }

  heading(text: string): void {
    if (this.y > sectionLimit) {
      this.doc.addPage();
      this.y = pageTop;
    }
    this.y += 4;
    this.block(text, 12, true);
  }
}

/** Lays the order out on `doc` (a fresh A4 portrait document). */
export async function layoutServiceOrder(doc: PdfDocument, order: OrderDocument, internal: boolean, signatures: boolean): Promise<void> {
  const identity = order.identity;
  const workshop = identity.workshop ?? {};
  let top = topWithoutLogo;
  if (workshop.logo) {
    const logo = await doc.readImage(workshop.logo);
    const size = fitIntoBox(logo.width, logo.height, 38, 20);
    doc.image(logo, 155, 15, size.width, size.height);
    top = topWithLogo;
  }
  const out = new Writer(doc, top);
  const title = documentTitle(order.number);

  out.block(workshop.name ?? "", 17, true);
  out.block([workshop.phone, workshop.email, workshop.address].filter(Boolean).join(" | "), 9);
  out.heading(title);
  out.block(`${internal ? "Documento operacional interno" : "Documento para o cliente"} | ${labelOf(orderStatusLabels, order.status)}`);
  out.block("Documento operacional. Não é nota fiscal. Entrega não significa pagamento recebido.", 9);

  out.heading("Cliente e veículo");
  out.block(identity.customer?.name ?? "");
  const vehicle = identity.vehicle;
  out.block(`${vehicle?.brand ?? ""} ${vehicle?.model ?? ""} | Placa ${vehicle?.plate ?? ""}`);
  out.block(`Abertura: ${localDateTime(order.created_at)} | Previsão: ${dueText(order.due_date)}`);
  if (order.employee_name) out.block(`Responsável pela OS: ${order.employee_name}`);
  const source = order.source_snapshot;
  out.block(
    source
      ? `Orçamento ${sixDigits(source.number)} / revisão ${source.revision} aprovada. Valores comerciais preservados.`
      : "OS avulsa: não representa proposta ou aprovação comercial.",
  );
  const inspection = identity.inspection;
  if (inspection) {
    out.block(
      `Vistoria ${sixDigits(inspection.number ?? 0)} | ${localDateTime(inspection.inspected_at)} | ${inspection.responsible ?? ""}`,
    );
  }

  out.heading("Serviços e tarefas");
  if (order.tasks.length === 0) out.block("Nenhuma tarefa registrada.");
  for (const task of order.tasks) {
    out.block(task.description, 11, true);
    out.block(
      `${labelOf(workSpecialtyLabels, task.specialty)} | ${labelOf(taskStatusLabels, task.status)} | ${labelOf(priorityLabels, task.priority)}`,
      9,
    );
    out.block(`Responsável: ${task.employee_name || "Não atribuído"} | Previsão: ${dueText(task.due_date)}`, 9);
    if (internal && task.notes) out.block(task.notes, 9);
  }

  out.heading("Peças e materiais operacionais");
  if (order.materials.length === 0) out.block("Nenhuma peça ou material registrado.");
  for (const material of order.materials) {
    out.block(
      `${material.description} | ${pdfQuantity(material.quantity_milli)} ${labelOf(materialUnitLabels, material.unit)} | ${labelOf(materialStatusLabels, material.status)}`,
    );
    if (internal && material.notes) out.block(material.notes, 9);
  }

  out.heading("Observações operacionais");
  out.block(order.notes || "Sem observações.");
  if (order.delivered_at) {
    out.block(`Entrega: ${localDateTime(order.delivered_at)} | Responsável: ${order.delivered_name ?? ""}`);
  }

  if (internal) {
    out.heading("Andamento e histórico");
    for (const event of order.events) {
      out.block(
        `${localDateTime(event.created_at)} | ${event.employee_name || "Não informado"} | ${labelOf(pdfEventLabels, event.action)}`,
        9,
      );
      const detail = event.detail ?? {};
      const after = detail.after;
      const afterNotes = after && typeof after === "object" ? (after as Record<string, unknown>).notes : undefined;
      const notes = typeof afterNotes === "string" && afterNotes ? afterNotes : detail.notes;
      if (typeof notes === "string" && notes) out.block(notes, 9);
    }
  }

  if (signatures) {
    out.heading("Assinaturas manuais (opcionais)");
    out.block("Cliente: _________________________________________");
    out.block("Oficina: _________________________________________");
  }

  eachPage(doc, (page, count) => {
    doc.font("normal", 8);
    doc.textColor(footerInk);
    doc.text(`${title} | VELNO Vezivud | ${page} / ${count}`, left, footerBaseline);
  });
}

/** The order's PDF as bytes; rejects when the layout fails (a logo the writer cannot read). */
export async function createServiceOrderPdf(order: OrderDocument, internal = false, signatures = true): Promise<Uint8Array> {
  const doc = await createPdfDocument({
    title: documentTitle(order.number),
    author: order.identity.workshop?.name ?? "",
    creator: "VELNO Vezivud - Sistema de Gestão Automotiva",
  });
  await layoutServiceOrder(doc, order, internal, signatures);
  return doc.bytes();
}
