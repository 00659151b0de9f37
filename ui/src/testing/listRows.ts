// Rows of the whole lists the screens read, for tests: a plain record each, changed by a patch.
import type { EstimateSummary } from "../screens/estimates/estimateModel";
import type { Product, Workspace as InventoryWorkspace } from "../screens/inventory/inventoryModel";

export function estimateSummary(patch: Partial<EstimateSummary> = {}): EstimateSummary {
  return {
    id: "r",
    estimate_id: "e",
    number: 1,
    revision: 1,
    status: "draft",
    customer: "Maria Lima",
    vehicle: "Fiat Uno",
    plate: "ABC1D23",
    issue_date: "2026-03-02",
    valid_until: "2026-03-17",
    total: 0,
    ...patch,
  };
}

export function stockProduct(patch: Partial<Product> = {}): Product {
  return {
    id: "p1",
    sku: "FLT-01",
    name: "Filtro de óleo",
    unit: "unit",
    minimum_milli: 0,
    product_type: "part",
    category: "",
    manufacturer_reference: "",
    location: "",
    acquisition_cost_cents: null,
    suggested_price_cents: null,
    version: 1,
    archived_at: null,
    balance_milli: 5000,
    reserved_milli: 0,
    available_milli: 5000,
    ...patch,
  };
}

/** The inventory's working set: nothing in it but what the patch gives. */
export function stockWorkspace(patch: Partial<InventoryWorkspace> = {}): InventoryWorkspace {
  return { products: [], suppliers: [], purchases: [], movements: [], movements_total: 0, reservations: [], reservations_total: 0, ...patch };
}
