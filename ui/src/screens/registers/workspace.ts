// The workspace the shell loads at start: the registers and the workshop's identity, with the
// derived lists and counts the views show. Archived records have `archived_at`.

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
