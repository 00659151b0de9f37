// The customer and vehicle search of the overview, the registers and the settings page. Both
// sides are folded the way the core folds its own filters, so a name typed without accents or
// a plate typed with a hyphen still finds the record.
//
// The lists hold the whole register (tens of thousands of records) and are filtered again at
// every keystroke: the query is folded once per pass, each record's folded text once per
// workspace (kept beside the record object, and folded ahead while the list is shown), and
// owners and owned vehicles are looked up in the workspace's maps, made once per list.
import { oncePer } from "../../lib/oncePer";
import { normalizeSearch } from "../../lib/text";
import { customerNames, vehiclesByOwner, type Customer, type Vehicle } from "./workspace";

const nonAlphanumeric = /[^a-z0-9]/g;

type Field = string | number | null | undefined;

export interface Folded {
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

/** A word of the query as it is looked for: as typed, and bare (a–z and 0–9 only; empty when it has none). */
interface Word {
  typed: string;
  bare: string;
}

/** The query's words, folded; none for a blank query. */
function queryWords(query: string): Word[] {
  return normalizeSearch(query)
    .trim()
    .split(/\s+/)
    .filter(Boolean)
    .map((typed) => ({ typed, bare: typed.replace(nonAlphanumeric, "") }));
}

/**
 * True when the word occurs in the folded fields, either as typed or, for a word holding letters
 * or digits, with everything but a–z and 0–9 stripped from both sides ("(11) 1234-5678" is found
 * by 1234, "ABC1D23" by ab-c).
 */
function holds(folded: Folded, word: Word): boolean {
  return folded.joined.includes(word.typed) || (word.bare !== "" && folded.reduced.includes(word.bare));
}

/** True for a record whose folded text holds every word of the query (all records for a blank one). */
function matching<Record>(query: string, folded: (record: Record) => Folded): (record: Record) => boolean {
  const words = queryWords(query);
  if (words.length === 0) return () => true;
  return (record) => {
    const own = folded(record);
    return words.every((word) => holds(own, word));
  };
}

/** A customer's name, document, phone, e-mail and address (not the notes), folded once per record. */
const foldCustomer = oncePer((customer: Customer) =>
  fold([customer.name, customer.document, customer.phone, customer.email, customer.address]),
);

/** The plate, brand and model its owner is found by, folded once per record. */
const foldOwnedVehicle = oncePer((vehicle: Vehicle) => fold([vehicle.plate, vehicle.brand, vehicle.model]));

const noVehicles: readonly Vehicle[] = [];

/**
 * A customer's folded fields followed by those of each of its vehicles among a list, once per
 * list and record: a word found in one of them is found in the whole, and only there, since a
 * word holds no line break (the query is split at spaces) and a bare word only letters and
 * digits. One text to look through per customer instead of one per field set: the search runs
 * over the whole register at every key. The same function while the list stays, so that the
 * register can be folded ahead by it.
 */
export const customerFolder = oncePer((vehicles: readonly Vehicle[]) =>
  oncePer((customer: Customer): Folded => {
    const own = foldCustomer(customer);
    const theirs = vehiclesByOwner(vehicles).get(customer.id)?.map(foldOwnedVehicle);
    if (!theirs) return own;
    return {
      joined: [own.joined, ...theirs.map((vehicle) => vehicle.joined)].join("\n"),
      reduced: [own.reduced, ...theirs.map((vehicle) => vehicle.reduced)].join("\n"),
    };
  }),
);

/**
 * Name, document, phone, e-mail and address; not the notes. Given the vehicles, also the plate,
 * brand and model of each of the customer's vehicles: each word is found in the customer's
 * fields or in one of its vehicles.
 */
export function customerFilter(query: string, vehicles: readonly Vehicle[] = noVehicles): (customer: Customer) => boolean {
  return matching(query, customerFolder(vehicles));
}

const foldedVehicles = new WeakMap<Vehicle, Folded & { owner: string | undefined }>();

/**
 * A vehicle's plate, brand, model, year, colour and owner's name (looked up among `owners`),
 * folded once per record and owner: the same function while `owners` stays, so that a list can
 * be folded ahead by it.
 */
export const vehicleFolder = oncePer((owners: readonly Customer[]) => {
  // Looked up from the first vehicle folded, not when the register is drawn.
  let names: Map<string, string> | undefined;
  return (vehicle: Vehicle): Folded => {
    const owner = (names ??= customerNames(owners)).get(vehicle.customer_id);
    let folded = foldedVehicles.get(vehicle);
    if (!folded || folded.owner !== owner) {
      folded = { owner, ...fold([vehicle.plate, vehicle.brand, vehicle.model, vehicle.year, vehicle.color, owner]) };
      foldedVehicles.set(vehicle, folded);
    }
    return folded;
  };
});

/** Plate, brand, model, year, colour and the owner's name, looked up among `owners`. */
export function vehicleFilter(query: string, owners: readonly Customer[]): (vehicle: Vehicle) => boolean {
  return matching(query, vehicleFolder(owners));
}
