// The customer and vehicle search of the overview, the registers and the settings page. Both
// sides are folded the way the core folds its own filters, so a name typed without accents or
// a plate typed with a hyphen still finds the record.
//
// The lists hold the whole register (tens of thousands of records) and are filtered again at
// every keystroke: the query is folded once per pass, each record's folded text once per
// workspace (kept beside the record object), and owners are looked up in a map.
import { normalizeSearch } from "../../lib/text";
import type { Customer, Vehicle } from "./workspace";

const nonAlphanumeric = /[^a-z0-9]/g;

type Field = string | number | null | undefined;

interface Folded {
  joined: string;
  reduced: string;
}

function fold(fields: ReadonlyArray<Field>): Folded {
  const joined = normalizeSearch(
    fields
      .filter((field) => field !== null && field !== undefined && field !== "")
      .map(String)
      .join(" "),
  );
  return { joined, reduced: joined.replace(nonAlphanumeric, "") };
}

/** The query's words, folded; none for a blank query. */
function queryWords(query: string): string[] {
  return normalizeSearch(query).trim().split(/\s+/).filter(Boolean);
}

/**
 * True when every word occurs in the folded fields, either as typed or, for words holding
 * letters or digits, with everything but a–z and 0–9 stripped from both sides ("(11)
 * 1234-5678" is found by 1234, "ABC1D23" by ab-c).
 */
function foldedMatches(folded: Folded, words: readonly string[]): boolean {
  return words.every((word) => {
    if (folded.joined.includes(word)) return true;
    const bare = word.replace(nonAlphanumeric, "");
    return bare !== "" && folded.reduced.includes(bare);
  });
}

const foldedCustomers = new WeakMap<Customer, Folded>();
const foldedVehicles = new WeakMap<Vehicle, Folded & { owner: string | undefined }>();

const foldedOwnedVehicles = new WeakMap<Vehicle, Folded>();

/**
 * Name, document, phone, e-mail and address; not the notes. Given the vehicles, also the plate,
 * brand and model of each of the customer's vehicles: each word is found in the customer's
 * fields or in one of its vehicles.
 */
export function customerFilter(query: string, vehicles: readonly Vehicle[] = []): (customer: Customer) => boolean {
  const words = queryWords(query);
  if (words.length === 0) return () => true;
  const owned = new Map<string, Folded[]>();
  for (const vehicle of vehicles) {
    let folded = foldedOwnedVehicles.get(vehicle);
    if (!folded) {
      folded = fold([vehicle.plate, vehicle.brand, vehicle.model]);
      foldedOwnedVehicles.set(vehicle, folded);
    }
    const list = owned.get(vehicle.customer_id);
    if (list) list.push(folded);
    else owned.set(vehicle.customer_id, [folded]);
  }
  return (customer) => {
    let folded = foldedCustomers.get(customer);
    if (!folded) {
      folded = fold([customer.name, customer.document, customer.phone, customer.email, customer.address]);
      foldedCustomers.set(customer, folded);
    }
    const own = folded;
    const theirs = owned.get(customer.id) ?? [];
    return words.every((word) => foldedMatches(own, [word]) || theirs.some((vehicle) => foldedMatches(vehicle, [word])));
  };
}

/** Plate, brand, model, year, colour and the owner's name, looked up among `owners`. */
export function vehicleFilter(query: string, owners: readonly Customer[]): (vehicle: Vehicle) => boolean {
  const words = queryWords(query);
  if (words.length === 0) return () => true;
  const ownerNames = new Map(owners.map((customer) => [customer.id, customer.name]));
  return (vehicle) => {
    const owner = ownerNames.get(vehicle.customer_id);
    let folded = foldedVehicles.get(vehicle);
    if (!folded || folded.owner !== owner) {
      folded = {
        owner,
        ...fold([vehicle.plate, vehicle.brand, vehicle.model, vehicle.year, vehicle.color, owner]),
      };
      foldedVehicles.set(vehicle, folded);
    }
    return foldedMatches(folded, words);
  };
}
