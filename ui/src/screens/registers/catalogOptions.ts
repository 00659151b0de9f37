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

/**
 * One text per catalogue key, the later text winning (so the catalogue's spelling, listed after
 * the vehicles', replaces "volkswagen" by "Volkswagen"), blanks dropped, in pt-BR order.
 */
export function mergeNames(names: ReadonlyArray<string | null | undefined>): string[] {
  const byKey = new Map<string, string>();
  for (const name of names) {
    if (!name || name.trim() === "") continue;
    byKey.set(catalogKey(name), name);
  }
  return [...byKey.values()].sort(collator.compare);
}

export function brandNames(catalog: VehicleCatalog, vehicles: readonly NamedVehicle[]): string[] {
  return mergeNames([...vehicles.map((vehicle) => vehicle.brand), ...catalog.brands.map((entry) => entry.name)]);
}

/** The catalogue brand that `brand` names, by key. */
export function findBrand(catalog: VehicleCatalog, brand: string): CatalogEntry | undefined {
  const key = catalogKey(brand);
  return catalog.brands.find((entry) => catalogKey(entry.name) === key);
}

/** Models of vehicles under the same brand key, then the catalogue brand's models. */
export function modelNames(catalog: VehicleCatalog, vehicles: readonly NamedVehicle[], brand: string): string[] {
  if (brand.trim() === "") return [];
  const key = catalogKey(brand);
  const catalogBrand = findBrand(catalog, brand);
  return mergeNames([
    ...vehicles.filter((vehicle) => catalogKey(vehicle.brand ?? "") === key).map((vehicle) => vehicle.model),
    ...(catalogBrand ? catalog.models.filter((entry) => entry.brand_id === catalogBrand.id).map((entry) => entry.name) : []),
  ]);
}

export function colorNames(catalog: VehicleCatalog, vehicles: readonly NamedVehicle[]): string[] {
  return mergeNames([...vehicles.map((vehicle) => vehicle.color), ...catalog.colors.map((entry) => entry.name)]);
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
