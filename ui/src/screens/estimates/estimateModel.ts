// The estimate screen's answers from the core and the pure rules of what it shows: the list's
// search and figures, the buttons a revision offers, the item list's edits and the damages an
// inspection lends to it.
import { toBigInt, type Scaled } from "../../lib/decimal";
import { foldedOnce, normalizeSearch } from "../../lib/text";
import { mergedServices, type PersonalizationSettings } from "../personalization/personalization";
import { builtinServices } from "../personalization/builtinCatalog";
import { repairDescription, type PlacedDamage } from "../inspections/vehiclePanels";
import { newItemForm, type EstimateData, type ItemForm } from "./estimateForm";
import { maxItems } from "./estimateTotals";

/** An inspection damage as the estimate reads it. */
export interface DamageLike extends PlacedDamage {
  id: string;
  body_panel_code: string | null;
}

export interface EstimateSummary {
  id: string;
  estimate_id: string;
  number: number;
  revision: number;
  status: string;
  customer: string;
  vehicle: string;
  plate: string;
  issue_date: string;
  valid_until: string;
  total: Scaled;
}

export interface IdentityInspection {
  id: string;
  number: number;
  inspected_at: string;
  responsible: string;
  damages: DamageLike[];
}

export interface Identity {
  customer: { id: string; name: string; document: string; phone: string; email: string; address: string };
  vehicle: { id: string; plate: string; brand: string; model: string; year: number | null; color: string };
  workshop: { name: string; phone: string; email: string; address: string; logo: string | null };
  employee: { id: string; name: string; role: string } | null;
  inspection: IdentityInspection | null;
}

export interface DetailTotals {
  lines: Scaled[];
  labor: Scaled;
  parts: Scaled;
  materials: Scaled;
  other: Scaled;
  subtotal: Scaled;
  discount: Scaled;
  total: Scaled;
  known_cost: Scaled;
  partial_cost: boolean;
  gross_profit: Scaled;
  margin_bps: string | null;
}

export interface EstimateDecision {
  action: string;
  occurred_at: string;
  employee_id: string;
  employee_name: string;
  representative: string;
  channel: string;
  notes: string;
  reference: string;
  recorded_at: string;
}

export interface EstimateEvent {
  sequence: number;
  action: string;
  detail: string;
  created_at: string;
}

export interface EstimateDetail {
  id: string;
  estimate_id: string;
  number: number;
  revision: number;
  status: string;
  version: number;
  created_at: string;
  updated_at: string;
  data: EstimateData;
  totals: DetailTotals;
  identity: Identity | null;
  snapshot: { data: EstimateData; identity: Identity; number: number; revision: number; totals: DetailTotals } | null;
  events: EstimateEvent[];
  decisions: EstimateDecision[];
  revisions: Array<{ id: string; revision: number; status: string }>;
}

export interface InspectionSummary {
  id: string;
  number: number;
  vehicle_id: string;
  status: string;
  responsible: string;
  created_at: string;
}

export interface InspectionDetail {
  id: string;
  number: number;
  inspected_at: string;
  responsible: string;
  damages: DamageLike[];
}

export interface Employee {
  id: string;
  name: string;
  role: string;
  archived_at: string | null;
}

/** 42 → "000042". */
export const sixDigits = (number: number) => String(number).padStart(6, "0");

export interface ListFilters {
  query: string;
  status: string;
  from: string;
  until: string;
}

/** A row's number, customer, vehicle and plate as the search reads them, once per row. */
export const estimateSearchText = foldedOnce<EstimateSummary>(
  (row) => `${sixDigits(row.number)} ${row.number} ${row.customer} ${row.vehicle} ${row.plate}`,
);

/** The rows the list shows, in the list's order: the global search, the status and the issue dates. */
export function shownRows(rows: readonly EstimateSummary[], filters: ListFilters): EstimateSummary[] {
  const wanted = normalizeSearch(filters.query);
  return rows.filter((row) => {
    if (wanted && !estimateSearchText(row).includes(wanted)) return false;
    if (filters.status !== "all" && row.status !== filters.status) return false;
    if (filters.from && row.issue_date < filters.from) return false;
    if (filters.until && row.issue_date > filters.until) return false;
    return true;
  });
}

export interface ListFigures {
  count: number;
  open: number;
  approved: number;
  approvedCents: bigint;
}

export function listFigures(rows: readonly EstimateSummary[]): ListFigures {
  let approvedCents = 0n;
  let open = 0;
  let approved = 0;
  for (const row of rows) {
    if (row.status === "draft" || row.status === "issued") open += 1;
    if (row.status === "approved") {
      approved += 1;
      approvedCents += toBigInt(row.total);
    }
  }
  return { count: rows.length, open, approved, approvedCents };
}

/** An issued proposal whose validity ended before today. */
export const isExpired = (row: Pick<EstimateSummary, "status" | "valid_until">, today: string) =>
  row.status === "issued" && row.valid_until < today;

export type EstimateAction = "issued" | "approved" | "refused" | "cancelled";
export type EditorButton = EstimateAction | "revision";

/** The action buttons of the shown revision: none for a new estimate or an older revision. */
export function editorButtons(status: string | null, latest: boolean): EditorButton[] {
  if (status === null || !latest) return [];
  switch (status) {
    case "draft":
      return ["issued", "cancelled"];
    case "issued":
      return ["approved", "refused", "cancelled", "revision"];
    default:
      return ["revision"];
  }
}

const eventLabels: Readonly<Record<string, string>> = {
  created: "Orçamento criado",
  saved: "Rascunho salvo",
  revision_created: "Nova revisão criada",
  issued: "Revisão emitida",
  approved: "Aprovação registrada",
  refused: "Recusa registrada",
  cancelled: "Cancelamento registrado",
};

export const eventLabel = (action: string) => (Object.hasOwn(eventLabels, action) ? eventLabels[action]! : action);

/** "Ana Souza · Recepção", or "Sem função" for an empty role. */
export const employeeLabel = (employee: Pick<Employee, "name" | "role">) =>
  `${employee.name} · ${employee.role || "Sem função"}`;

/** The items with `added` appended, unchanged when they would pass the limit. */
export function appendItems(items: readonly ItemForm[], added: readonly ItemForm[]): ItemForm[] {
  return items.length + added.length > maxItems ? [...items] : [...items, ...added];
}

/** Swaps item `index` with its neighbour above (-1) or below (+1). */
export function moveItem(items: readonly ItemForm[], index: number, step: -1 | 1): ItemForm[] {
  const other = index + step;
  if (other < 0 || other >= items.length) return [...items];
  const moved = [...items];
  [moved[index], moved[other]] = [moved[other]!, moved[index]!];
  return moved;
}

/** The damage ids some item already carries. */
export const usedDamageIds = (items: readonly ItemForm[]) =>
  new Set(items.map((item) => item.source_damage_id).filter((id): id is string => Boolean(id)));

/** Whether the selected damages still fit in the item list. */
export const canImportDamages = (items: readonly ItemForm[], selected: ReadonlySet<string>) =>
  selected.size > 0 && items.length + selected.size <= maxItems;

/** One new item per selected, unused damage, in the inspection's order. */
export function importDamages(items: readonly ItemForm[], damages: readonly DamageLike[], selected: ReadonlySet<string>): ItemForm[] {
  const used = usedDamageIds(items);
  const added = damages
    .filter((damage) => selected.has(damage.id) && !used.has(damage.id))
    .map((damage) => newItemForm({ category: "other", description: repairDescription(damage), source_damage_id: damage.id }));
  return appendItems(items, added);
}

export interface ServiceSuggestion {
  id: string;
  category: string;
  category_label: string;
  description: string;
}

/** The workshop's services and the built-in ones, its favourites first in their order. */
export function orderedServiceSuggestions(settings: PersonalizationSettings | null): ServiceSuggestion[] {
  if (!settings) return [...builtinServices];
  const merged = mergedServices(settings);
  const favorites = (settings.favorite_ids ?? [])
    .map((id) => merged.find((service) => service.id === id))
    .filter((service): service is ServiceSuggestion => service !== undefined);
  const favoriteIds = new Set(favorites.map((service) => service.id));
  return [...favorites, ...merged.filter((service) => !favoriteIds.has(service.id))];
}
