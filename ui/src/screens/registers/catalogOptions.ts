// The choices of the vehicle form's brand, model, colour and year fields: the catalogue's names
// merged with the names registered vehicles already carry.
import { catalogKey } from "./catalogKey";

export interface CatalogEntry {
  id: string;
  name: string;
  custom: boolean;
  brand_id: string | null;
}

export interface VehicleCatalog {
  brands: CatalogEntry[];
  models: CatalogEntry[];
  colors: CatalogEntry[];
}

export type CatalogKind = "brand" | "model" | "color";

/** The texts of a registered vehicle that feed the choices. */
export interface NamedVehicle {
  brand: string | null;
  model: string | null;
  color: string | null;
}

export const emptyCatalog: VehicleCatalog = { brands: [], models: [], colors: [] };

const collator = new Intl.Collator("pt-BR");

/** Adds `name` to `byKey` under its key, replacing the text held there; blanks are skipped. */
function addName(byKey: Map<string, string>, name: string | null | undefined, key: (name: string) => string): void {
  if (name && name.trim() !== "") byKey.set(key(name), name);
}

/** The names held by key with `names` laid over them, in pt-BR order. */
function laidOver(held: ReadonlyMap<string, string>, names: ReadonlyArray<string | null | undefined>): string[] {
  const byKey = new Map(held);
  for (const name of names) addName(byKey, name, catalogKey);
  return [...byKey.values()].sort(collator.compare);
}

/**
 * One text per catalogue key, the later text winning (so the catalogue's spelling, listed after
 * the vehicles', replaces "volkswagen" by "Volkswagen"), blanks dropped, in pt-BR order.
 */
export function mergeNames(names: ReadonlyArray<string | null | undefined>): string[] {
  return laidOver(new Map(), names);
}

/** The texts a list of vehicles carries, by catalogue key, in the order `mergeNames` meets them. */
interface VehicleNames {
  brands: Map<string, string>;
  colors: Map<string, string>;
  /** The models of the vehicles under each brand key. */
  models: Map<string, Map<string, string>>;
}

// A register holds tens of thousands of vehicles under a few hundred names, and the form asks for
// them at each opening and again when the catalogue arrives: a list's names are worked out once
// (a list is replaced, never changed in place, when a record is saved or read again).
const namesByList = new WeakMap<readonly NamedVehicle[], VehicleNames>();

function vehicleNames(vehicles: readonly NamedVehicle[]): VehicleNames {
  const held = namesByList.get(vehicles);
  if (held) return held;
  const keys = new Map<string, string>();
  const key = (name: string) => {
    let found = keys.get(name);
    if (found === undefined) {
      found = catalogKey(name);
      keys.set(name, found);
    }
    return found;
  };
  const names: VehicleNames = { brands: new Map(), colors: new Map(), models: new Map() };
  for (const vehicle of vehicles) {
    addName(names.brands, vehicle.brand, key);
    addName(names.colors, vehicle.color, key);
    const brand = key(vehicle.brand ?? "");
    let models = names.models.get(brand);
    if (models === undefined) {
      models = new Map();
      names.models.set(brand, models);
    }
    addName(models, vehicle.model, key);
  }
  namesByList.set(vehicles, names);
  return names;
}

export function brandNames(catalog: VehicleCatalog, vehicles: readonly NamedVehicle[]): string[] {
  return laidOver(vehicleNames(vehicles).brands, catalog.brands.map((entry) => entry.name));
}

/** The catalogue brand that `brand` names, by key. */
export function findBrand(catalog: VehicleCatalog, brand: string): CatalogEntry | undefined {
  const key = catalogKey(brand);
  return catalog.brands.find((entry) => catalogKey(entry.name) === key);
}

/** Models of vehicles under the same brand key, then the catalogue brand's models. */
export function modelNames(catalog: VehicleCatalog, vehicles: readonly NamedVehicle[], brand: string): string[] {
  if (brand.trim() === "") return [];
  const catalogBrand = findBrand(catalog, brand);
  return laidOver(
    vehicleNames(vehicles).models.get(catalogKey(brand)) ?? new Map(),
    catalogBrand ? catalog.models.filter((entry) => entry.brand_id === catalogBrand.id).map((entry) => entry.name) : [],
  );
}

export function colorNames(catalog: VehicleCatalog, vehicles: readonly NamedVehicle[]): string[] {
  return laidOver(vehicleNames(vehicles).colors, catalog.colors.map((entry) => entry.name));
}

/**
 * The stored name of the entry just added (or found) under the typed name's key; a model is
 * looked up under the catalogue brand that `brand` names. Undefined when the answer lacks it.
 */
export function storedName(catalog: VehicleCatalog, kind: CatalogKind, typed: string, brand: string): string | undefined {
  const key = catalogKey(typed);
  const byKey = (entry: CatalogEntry) => catalogKey(entry.name) === key;
  if (kind === "brand") return catalog.brands.find(byKey)?.name;
  if (kind === "color") return catalog.colors.find(byKey)?.name;
  const owner = findBrand(catalog, brand);
  return owner ? catalog.models.find((entry) => entry.brand_id === owner.id && byKey(entry))?.name : undefined;
}

/** Next calendar year first, 1950 last. */
export function yearChoices(today: Date = new Date()): number[] {
  const years: number[] = [];
  for (let year = today.getFullYear() + 1; year >= 1950; year -= 1) years.push(year);
  return years;
}

/** A year the list cannot show opens in historical mode. */
export function isHistoricalYear(year: number | null, today: Date = new Date()): boolean {
  return year !== null && !yearChoices(today).includes(year);
}
