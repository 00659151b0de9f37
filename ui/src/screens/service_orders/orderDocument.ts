// The order document that `get_service_order` answers, and the display rules the order screen
// and its PDF share: dates, quantities, unit and employee choices, event labels and details.
import type { OrderFinanceSummary } from "../finance/orderCharge";
import { isCivilDate } from "../../lib/dates";
import { formatDecimal } from "../../lib/decimal";
import { estimateUnitLabels, labelCatalog, labelOf, workSpecialtyLabels, type LabelTable } from "../../lib/labels";
import { materialStatusLabels, orderStatusLabels, priorityLabels, taskStatusLabels } from "./vocabulary";

export interface OrderTask {
  id: string;
  description: string;
  specialty: string;
  employee_id: string | null;
  employee_name: string | null;
  priority: string;
  status: string;
  due_date: string;
  notes: string;
  source_item_id: string | null;
  started_at: string | null;
  completed_at: string | null;
}

export interface OrderMaterial {
  id: string;
  description: string;
  quantity_milli: number;
  unit: string;
  notes: string;
  status: string;
  source_item_id: string | null;
}

export interface OrderEvent {
  id: string;
  action: string;
  created_at: string;
  employee_id: string | null;
  employee_name: string | null;
  detail: Record<string, unknown> | null;
}

export interface StockRow {
  id?: string;
  sku: string;
  product_name: string;
  unit: string;
  kind?: string;
  quantity_milli?: number;
  original_milli?: number;
  remaining_milli?: number;
  notes?: string | null;
  created_at?: string;
  employee_name?: string | null;
}

export interface SourceItem {
  description: string;
  quantity_milli: number;
  unit: string;
  price_cents: number | string;
}

export interface OrderIdentity {
  customer?: { name?: string } | null;
  vehicle?: { brand?: string | null; model?: string | null; plate?: string | null } | null;
  workshop?: { name?: string; phone?: string; email?: string; address?: string; logo?: string | null } | null;
  inspection?: { number?: number; inspected_at?: string; responsible?: string } | null;
}

export interface OrderDocument {
  id: string;
  number: number;
  version: number;
  status: string;
  created_at: string;
  updated_at: string;
  customer_id: string;
  vehicle_id: string;
  inspection_id: string | null;
  employee_id: string | null;
  employee_name: string | null;
  due_date: string;
  notes: string;
  delivered_at: string | null;
  delivered_by: string | null;
  delivered_name: string | null;
  source_revision_id: string | null;
  source_snapshot: {
    number: number;
    revision: number;
    snapshot?: { data?: { items?: SourceItem[] } } | null;
  } | null;
  identity: OrderIdentity;
  tasks: OrderTask[];
  materials: OrderMaterial[];
  events: OrderEvent[];
  stock_movements: StockRow[];
  stock_reservations: StockRow[];
  finance: OrderFinanceSummary | null;
}

export interface Employee {
  id: string;
  name: string;
  archived_at: string | null;
}

export const notInformed = "Não informada";

/** A civil date as a short local date (read at local noon); an instant with date and time. */
export function displayDate(text: string | null | undefined): string {
  if (!text) return notInformed;
  if (isCivilDate(text)) return new Date(`${text}T12:00:00`).toLocaleDateString("pt-BR");
  const instant = new Date(text);
  return Number.isNaN(instant.getTime()) ? text : instant.toLocaleString("pt-BR");
}

/** Thousandths with three decimals and no grouping ("1500,000"), as the order screens show them. */
export const displayQuantity = (milli: number | string) => formatDecimal(milli, 3);

export const inventoryUnitLabels: LabelTable = labelCatalog.unit;

/**
 * A material's units: the estimate units and the inventory's metre. The order screens and the PDF
 * print a material's unit with these, so a material in metres reads "Metro", never its code.
 */
export const materialUnitLabels: LabelTable = { ...estimateUnitLabels, meter: inventoryUnitLabels.meter! };

/** The unit choices of a material, in order; a unit outside them is typed as "Personalizada". */
export const materialUnitOptions: ReadonlyArray<{ value: string; label: string }> = Object.entries(materialUnitLabels).map(
  ([value, label]) => ({ value, label }),
);

export const isListedUnit = (unit: string) => materialUnitOptions.some((option) => option.value === unit);

/** The history's label of each order event action. */
export const eventActionLabels: LabelTable = {
  task_stage: "Etapa técnica alterada",
  task_block: "Tarefa bloqueada",
  task_unblock: "Bloqueio liberado",
  created: "OS criada",
  header: "Dados operacionais atualizados",
  task: "Tarefa registrada ou atualizada",
  material: "Material registrado ou atualizado",
  status: "Status alterado",
  note: "Ocorrência registrada",
  correction: "Correção rastreável registrada",
};

/** "Não atribuído", the active employees, and an archived current one marked as history. */
export function employeeOptions(employees: readonly Employee[], current: string | null): Array<{ value: string; label: string }> {
  const options = [{ value: "", label: "Não atribuído" }];
  for (const employee of employees) if (!employee.archived_at) options.push({ value: employee.id, label: employee.name });
  const archived = employees.find((employee) => employee.id === current && employee.archived_at);
  if (archived) options.push({ value: archived.id, label: `${archived.name} (arquivado — histórico)` });
  return options;
}

const detailKeyLabels: LabelTable = {
  description: "Descrição",
  specialty: "Especialidade",
  status: "Situação",
  priority: "Prioridade",
  due_date: "Previsão",
  notes: "Observação",
  employee_name: "Responsável",
  quantity_milli: "Quantidade",
  unit: "Unidade",
  delivered_at: "Entrega",
};

function statusText(code: string): string {
  for (const table of [orderStatusLabels, taskStatusLabels, materialStatusLabels]) {
    if (Object.hasOwn(table, code)) return table[code]!;
  }
  return code;
}

function detailValue(key: string, value: unknown): string {
  if (value === null || value === undefined || value === "") return "Não informado";
  if (key === "quantity_milli" && typeof value === "number") return String(value / 1000);
  const text = typeof value === "string" ? value : JSON.stringify(value);
  if (key === "specialty") return labelOf(workSpecialtyLabels, text);
  if (key === "status") return statusText(text);
  if (key === "priority") return labelOf(priorityLabels, text);
  if (key === "unit") return labelOf(materialUnitLabels, text);
  return text;
}

/** The lines of an event's detail box: the status before, the known keys after, the notes. */
export function eventDetailLines(detail: OrderEvent["detail"]): string[] {
  if (!detail) return [];
  const lines: string[] = [];
  if (typeof detail.before === "string") lines.push(`Anterior: ${labelOf(orderStatusLabels, detail.before)}`);
  const after = detail.after;
  if (after && typeof after === "object" && !Array.isArray(after)) {
    for (const [key, value] of Object.entries(after)) {
      if (Object.hasOwn(detailKeyLabels, key)) lines.push(`${detailKeyLabels[key]}: ${detailValue(key, value)}`);
    }
  }
  if (typeof detail.notes === "string" && detail.notes) lines.push(detail.notes);
  return lines;
}
