// The workspace the shell loads at start: the registers and the workshop's identity, with the
// derived lists and counts the views show. Archived records have `archived_at`.
import { oncePer } from "../../lib/oncePer";
import type { CustomerRecord, VehicleRecord } from "./recordRules";

export interface Customer {
  id: string;
  name: string;
  document: string | null;
  phone: string | null;
  email: string | null;
  address: string | null;
  notes: string | null;
  archived_at: string | null;
}

export interface Vehicle {
  id: string;
  customer_id: string;
  plate: string;
  brand: string | null;
  model: string | null;
  year: number | null;
  color: string | null;
  notes: string | null;
  archived_at: string | null;
}

export interface Workshop {
  name: string;
  phone: string;
  email: string;
  address: string;
  logo: string | null;
}

export interface Workspace {
  workshop: Workshop;
  customers: Customer[];
  vehicles: Vehicle[];
  database_path: string;
  schema_version: number;
}

/** The workshop's name until the user gives it its own. */
export const defaultWorkshopName = "Minha oficina";

export const emptyWorkshop: Workshop = { name: defaultWorkshopName, phone: "", email: "", address: "", logo: null };

export const isActive = (record: { archived_at: string | null }) => !record.archived_at;
export const isArchived = (record: { archived_at: string | null }) => Boolean(record.archived_at);

export function activeCustomers(workspace: Workspace | null): Customer[] {
  return workspace ? workspace.customers.filter(isActive) : [];
}

export function activeVehicles(workspace: Workspace | null): Vehicle[] {
  return workspace ? workspace.vehicles.filter(isActive) : [];
}

/** Customers that own at least one active vehicle. */
export function customersWithVehicles(workspace: Workspace | null): number {
  return new Set(activeVehicles(workspace).map((vehicle) => vehicle.customer_id)).size;
}

/** A count as the page writes it: pt-BR digit grouping, "—" while there is no workspace. */
export function countText(count: number | null): string {
  return count === null ? "—" : count.toLocaleString("pt-BR");
}

/** A change the core confirmed, to lay over the records held until they are read again. */
export type RecordPatch =
  | { kind: "customer"; id: string; saved: CustomerRecord }
  | { kind: "vehicle"; id: string; saved: VehicleRecord }
  | { kind: "customer" | "vehicle"; id: string; archived: boolean };

function patchedRows<Row extends { id: string; archived_at: string | null }>(
  rows: Row[],
  id: string,
  change: (row: Row | undefined) => Row | undefined,
  placeNew: "first" | "last",
): Row[] {
  const index = rows.findIndex((row) => row.id === id);
  const changed = change(index < 0 ? undefined : rows[index]);
  if (!changed) return rows;
  if (index >= 0) {
    const copy = rows.slice();
    copy[index] = changed;
    return copy;
  }
  return placeNew === "first" ? [changed, ...rows] : [...rows, changed];
}

/**
 * The workspace with one confirmed change laid over it: a saved record's values (a new one
 * added, active: customers after the others, vehicles first, as the newest), or an archive
 * change (the first archive instant kept, as the core keeps it).
 */
export function patchedWorkspace(workspace: Workspace, patch: RecordPatch): Workspace {
  const archivedAt = (row: { archived_at: string | null } | undefined, archived: boolean) =>
    archived ? (row?.archived_at ?? new Date().toISOString()) : null;
  if ("archived" in patch) {
    const archive = <Row extends { archived_at: string | null }>(row: Row | undefined) =>
      row && { ...row, archived_at: archivedAt(row, patch.archived) };
    return patch.kind === "customer"
      ? { ...workspace, customers: patchedRows(workspace.customers, patch.id, archive, "last") }
      : { ...workspace, vehicles: patchedRows(workspace.vehicles, patch.id, archive, "first") };
  }
  if (patch.kind === "customer") {
    const customers = patchedRows(
      workspace.customers,
      patch.id,
      (row): Customer => ({ ...patch.saved, id: patch.id, archived_at: row?.archived_at ?? null }),
      "last",
    );
    return { ...workspace, customers };
  }
  const vehicles = patchedRows(
    workspace.vehicles,
    patch.id,
    (row): Vehicle => ({ ...patch.saved, id: patch.id, archived_at: row?.archived_at ?? null }),
    "first",
  );
  return { ...workspace, vehicles };
}

/** True when both records hold the same fields with the same values. */
function sameFields(a: object, b: object): boolean {
  const fields = Object.keys(a);
  if (fields.length !== Object.keys(b).length) return false;
  return fields.every((field) => (a as Record<string, unknown>)[field] === (b as Record<string, unknown>)[field]);
}

/**
 * The rows read again, each one that matches in every field the row of the same id held before
 * replaced by that row, and the held list itself when all of them match in the same order: what
 * is kept beside a row or derived from a list (folded search texts, table rows, counts) is not
 * worked out again for records that did not change.
 */
export function keptRows<Row extends { id: string }>(held: Row[], read: Row[]): Row[] {
  const byId = new Map(held.map((row) => [row.id, row]));
  let unchanged = held.length === read.length;
  const rows = read.map((row, index) => {
    const kept = byId.get(row.id);
    if (kept === undefined || !sameFields(kept, row)) {
      unchanged = false;
      return row;
    }
    if (held[index] !== kept) unchanged = false;
    return kept;
  });
  return unchanged ? held : rows;
}

/** The workspace read again, keeping from the one held every part that did not change. */
export function keptWorkspace(held: Workspace | null, read: Workspace): Workspace {
  if (held === null) return read;
  const kept: Workspace = {
    ...read,
    workshop: sameFields(held.workshop, read.workshop) ? held.workshop : read.workshop,
    customers: keptRows(held.customers, read.customers),
    vehicles: keptRows(held.vehicles, read.vehicles),
  };
  return sameFields(held, kept) ? held : kept;
}

/** Each customer's name by id, once per list of customers (the vehicles' owners). */
export const customerNames = oncePer((customers: readonly Customer[]) => new Map(customers.map((customer) => [customer.id, customer.name])));

/** Each customer's vehicles by the customer's id, once per list of vehicles. */
export const vehiclesByOwner = oncePer((vehicles: readonly Vehicle[]) => {
  const owned = new Map<string, Vehicle[]>();
  for (const vehicle of vehicles) {
    const list = owned.get(vehicle.customer_id);
    if (list) list.push(vehicle);
    else owned.set(vehicle.customer_id, [vehicle]);
  }
  return owned;
});
