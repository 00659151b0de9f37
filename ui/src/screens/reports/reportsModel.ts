// The reports screen's pure rules: the answer's shape, how a kind change, a filter or "Limpar
// filtros" rewrite the request, the period and page lines, and the figures above the table.
import { formatBasisPoints, formatMoney, formatQuantity, toBigInt, type Scaled } from "../../lib/decimal";
import { formatCivilDate } from "../../lib/dates";
import { defaultReportRead, labelCatalog, labelOf, type ReportRead } from "../../lib/labels";
import { countOf } from "../../lib/text";

export interface ReportColumn {
  key: string;
  label: string;
  format: string;
}

export type ReportRow = Record<string, Scaled | boolean | null>;

export interface ReportConversion {
  emitted: number;
  approved: number;
  converted: number;
  approval_basis_points: number | null;
  order_basis_points: number | null;
  untracked_emissions: number;
}

export interface ReportSummary {
  amount_cents: Scaled;
  income_cents: Scaled;
  expense_cents: Scaled;
  receivable_cents: Scaled;
  payable_cents: Scaled;
  unknown_amounts?: number;
}

/** What `load_report` and `load_report_pdf_snapshot` share. */
export interface ReportSnapshot {
  title: string;
  basis: string;
  generated_at: string;
  total: number;
  columns: ReportColumn[];
  rows: ReportRow[];
  summary: ReportSummary;
  money_label: string | null;
  unit_totals: { unit: string; quantity_milli: Scaled }[];
  conversion: ReportConversion | null;
  undated_approved: number;
  filters: ReportRead;
}

interface Named {
  id: string;
  name: string;
  archived_at: string | null;
}

export interface ReportAnswer extends ReportSnapshot {
  employee_label: string | null;
  supports_specialty: boolean;
  supports_category: boolean;
  supports_current: boolean;
  statuses: string[];
  options: {
    employees: Named[];
    specialties: { code: string }[];
    categories: { category: string }[];
    accounts: Named[];
  };
}

export interface ReportFigure {
  label: string;
  value: string;
  note?: string;
}

/** A current-state report: `current` set, or the stock, which has no dates. */
export function isCurrentState(request: Pick<ReportRead, "kind" | "current">): boolean {
  return request.current || request.kind === "stock";
}

/** A new kind keeps the period; every filter returns to its default, the stock reads the current state. */
export function withKind(request: ReportRead, kind: string): ReportRead {
  return defaultReportRead({ kind, from: request.from, until: request.until, current: kind === "stock" });
}

/** "Limpar filtros": the kind alone, so the period also returns to this month until today. */
export function clearedRequest(request: ReportRead): ReportRead {
  return defaultReportRead({ kind: request.kind, current: request.kind === "stock" });
}

/** A filter or period change starts again from the first page. */
export function withFilter(request: ReportRead, change: Partial<ReportRead>): ReportRead {
  return { ...request, ...change, offset: 0 };
}

/** "Sem recorte por data", else "01/03/2026 a 10/03/2026". */
export function periodExtent(request: ReportRead): string {
  return isCurrentState(request) ? "Sem recorte por data" : `${formatCivilDate(request.from)} a ${formatCivilDate(request.until)}`;
}

/** "120 de 120 · página 3" */
export function pageText(offset: number, shown: number, total: number, limit: number): string {
  return `${Math.min(offset + shown, total)} de ${total} · página ${Math.floor(offset / limit) + 1}`;
}

/** An instant in local time, pt-BR date and time; an unreadable text unchanged. */
export function localDateTime(text: string): string {
  const instant = new Date(text);
  return Number.isNaN(instant.getTime()) ? text : instant.toLocaleString("pt-BR");
}

/** Cells of these formats are numbers: aligned right, never wrapped. */
export function isNumericFormat(format: string): boolean {
  return format === "money" || format === "quantity" || format === "integer";
}

/** Text columns that hold one piece each, read whole: a product's code, its maker's reference, a
 * plate. */
const codeColumns = new Set(["sku", "manufacturer_reference", "plate"]);

/** A column of free text (a name, a description, a note): the only cells whose words may be cut
 * when a word is wider than its column can be. */
export function isFreeText(column: ReportColumn): boolean {
  return column.format === "text" && !codeColumns.has(column.key);
}

/** The format of the answer's `status` column, which labels the status options. */
export function statusFormat(columns: readonly ReportColumn[]): string {
  return columns.find((column) => column.key === "status")?.format ?? "text";
}

export const unitLabel = (unit: string) => labelOf(labelCatalog.unit, unit);

/** The grid above the table, in the screen's order. */
export function reportFigures(answer: ReportSnapshot, request: ReportRead): ReportFigure[] {
  const { summary, conversion } = answer;
  const figures: ReportFigure[] = [
    { label: "Registros nos filtros", value: String(answer.total), note: "O total inclui todas as páginas." },
  ];
  if (request.kind === "titles" && request.direction === "") {
    figures.push(
      { label: "Saldo atual a receber", value: formatMoney(summary.receivable_cents) },
      { label: "Saldo atual a pagar", value: formatMoney(summary.payable_cents) },
    );
  } else if (answer.money_label) {
    const label =
      request.kind === "titles"
        ? request.direction === "receivable"
          ? "Saldo atual a receber"
          : "Saldo atual a pagar"
        : answer.money_label;
    const unknown = summary.unknown_amounts ?? 0;
    figures.push({
      label,
      value: formatMoney(summary.amount_cents),
      note: unknown > 0 ? `${countOf(unknown, "registro", "registros")} sem valor conhecido não compõem a soma.` : undefined,
    });
  }
  if (request.kind === "cash") {
    figures.push(
      { label: "Recebido líquido (com estornos)", value: formatMoney(summary.income_cents) },
      { label: "Pago líquido (com estornos)", value: formatMoney(summary.expense_cents) },
      {
        label: "Recebido menos pago",
        value: formatMoney(toBigInt(summary.income_cents) - toBigInt(summary.expense_cents)),
        note: "Exclui aberturas, ajustes e transferências.",
      },
    );
  }
  if (conversion) {
    const { emitted, approved, converted } = conversion;
    figures.push(
      { label: "Emitidos na coorte", value: String(emitted), note: "Um orçamento, independentemente das revisões." },
      {
        label: "Com aprovação registrada",
        value: formatBasisPoints(conversion.approval_basis_points),
        note: `${approved} de ${emitted} emitidos.`,
      },
      {
        label: "Com OS da revisão aprovada",
        value: formatBasisPoints(conversion.order_basis_points),
        note: `${converted} de ${emitted} emitidos; inclui OS cancelada posteriormente.`,
      },
    );
  }
  for (const total of answer.unit_totals) {
    figures.push({
      label: `${unitLabel(total.unit)} · quantidade nos filtros`,
      value: formatQuantity(total.quantity_milli),
      note: "Unidades diferentes não são somadas.",
    });
  }
  return figures;
}

export interface ExportResult {
  path: string;
  rows: number;
  generated_at: string;
}

/** The line after an export: where it went, or that the dialog was closed. */
export function exportMessage(result: ExportResult | null): string {
  if (result === null) return "Exportação cancelada. Nenhum arquivo novo confirmado.";
  return `${countOf(result.rows, "registro exportado", "registros exportados")} em ${result.path}. Consulta em ${localDateTime(result.generated_at)}.`;
}
