// The customer and vehicle search of the overview, the registers and the settings page. Both
// sides are folded the way the core folds its own filters, so a name typed without accents or
// a plate typed with a hyphen still finds the record.
import { normalizeSearch } from "../../lib/text";
import type { Customer, Vehicle } from "./workspace";

const nonAlphanumeric = /[^a-z0-9]/g;

/**
 * True when every word of `query` occurs in the fields joined by spaces, either as typed or,
 * for words holding letters or digits, with everything but a–z and 0–9 stripped from both
 * sides ("(11) 1234-5678" is found by 1234, "ABC1D23" by ab-c). A blank query matches.
 */
export function searchMatches(fields: ReadonlyArray<string | number | null | undefined>, query: string): boolean {
  const words = normalizeSearch(query).trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return true;
  const joined = normalizeSearch(
    fields
      .filter((field) => field !== null && field !== undefined && field !== "")
      .map(String)
      .join(" "),
  );
  const reduced = joined.replace(nonAlphanumeric, "");
  return words.every((word) => {
    if (joined.includes(word)) return true;
    const bare = word.replace(nonAlphanumeric, "");
    return bare !== "" && reduced.includes(bare);
  });
}

export function customerMatches(customer: Customer, query: string): boolean {
  return searchMatches([customer.name, customer.document, customer.phone, customer.email, customer.address], query);
}

/** `owners` are the customers the owner's name is looked up among (all of them). */
export function vehicleMatches(vehicle: Vehicle, owners: readonly Customer[], query: string): boolean {
  const owner = owners.find((customer) => customer.id === vehicle.customer_id);
  return searchMatches(
    [vehicle.plate, vehicle.brand, vehicle.model, vehicle.year, vehicle.color, owner?.name],
    query,
  );
}
