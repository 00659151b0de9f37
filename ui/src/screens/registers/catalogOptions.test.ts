import { describe, expect, it } from "vitest";
import sharedKeys from "../../../../tests/fixtures/catalog_keys.json";
import { catalogKey } from "./catalogKey";
import {
  brandNames,
  colorNames,
  isHistoricalYear,
  mergeNames,
  modelNames,
  storedName,
  yearChoices,
  type NamedVehicle,
  type VehicleCatalog,
} from "./catalogOptions";

describe("catalogKey", () => {
  // The same cases the core's key is tested against.
  it.each(sharedKeys)("$name → $key", ({ name, key }) => {
    expect(catalogKey(name)).toBe(key);
  });
});

const entry = (id: string, name: string, brand_id: string | null = null) => ({ id, name, custom: false, brand_id });

const catalog: VehicleCatalog = {
  brands: [entry("b-vw", "Volkswagen"), entry("b-ch", "Chevrolet"), entry("b-ci", "Citroën")],
  models: [entry("m-gol", "Gol", "b-vw"), entry("m-tc", "T-Cross", "b-vw"), entry("m-onix", "Onix", "b-ch")],
  colors: [entry("c-br", "Branco Pérola"), entry("c-pr", "Preto")],
};

describe("option merging", () => {
  it.each([
    ["one text per key, the later spelling wins", ["volkswagen", "VOLKSWAGEN", "Volkswagen"], ["Volkswagen"]],
    ["blanks are dropped", ["", "  ", null, "Fiat"], ["Fiat"]],
    ["pt-BR order puts accented initials beside their letter", ["Zafira", "Ônix", "Audi", "onça"], ["Audi", "onça", "Ônix", "Zafira"]],
    ["punctuation and spaces do not make a new name", ["t cross", "T-Cross"], ["T-Cross"]],
  ])("%s", (_case, names, expected) => {
    expect(mergeNames(names)).toEqual(expected);
  });

  it("offers the catalogue's spelling of a brand a vehicle wrote otherwise, plus the vehicle's own brands", () => {
    const vehicles = [
      { brand: "volkswagen", model: "gol", color: "branco perola" },
      { brand: "Gurgel", model: "BR-800", color: "" },
    ];
    expect(brandNames(catalog, vehicles)).toEqual(["Chevrolet", "Citroën", "Gurgel", "Volkswagen"]);
    expect(colorNames(catalog, vehicles)).toEqual(["Branco Pérola", "Preto"]);
  });

  it("lists the models of the brand's key from vehicles and catalogue, nothing without a brand", () => {
    const vehicles = [
      { brand: "VOLKS WAGEN", model: "Fusca", color: null },
      { brand: "Chevrolet", model: "Opala", color: null },
    ];
    expect(modelNames(catalog, vehicles, "volkswagen")).toEqual(["Fusca", "Gol", "T-Cross"]);
    expect(modelNames(catalog, vehicles, "Gurgel")).toEqual([]);
    expect(modelNames(catalog, vehicles, " ")).toEqual([]);
  });

  it("finds the stored entry of a typed name by key, a model under its brand only", () => {
    expect(storedName(catalog, "color", "branco perola", "")).toBe("Branco Pérola");
    expect(storedName(catalog, "brand", "CITROEN", "")).toBe("Citroën");
    expect(storedName(catalog, "model", "tcross", "volkswagen")).toBe("T-Cross");
    expect(storedName(catalog, "model", "tcross", "Chevrolet")).toBeUndefined();
    expect(storedName(catalog, "model", "onix", "Gurgel")).toBeUndefined();
  });
});

describe("names of a list of vehicles, worked out once per list", () => {
  // The plain reading: every vehicle's text merged with the catalogue's, worked out at each call.
  const plainBrands = (vehicles: NamedVehicle[]) => mergeNames([...vehicles.map((vehicle) => vehicle.brand), ...catalog.brands.map((entry) => entry.name)]);
  const plainColors = (vehicles: NamedVehicle[]) => mergeNames([...vehicles.map((vehicle) => vehicle.color), ...catalog.colors.map((entry) => entry.name)]);
  const plainModels = (vehicles: NamedVehicle[], brand: string) => {
    if (brand.trim() === "") return [];
    const key = catalogKey(brand);
    const catalogBrand = catalog.brands.find((entry) => catalogKey(entry.name) === key);
    return mergeNames([
      ...vehicles.filter((vehicle) => catalogKey(vehicle.brand ?? "") === key).map((vehicle) => vehicle.model),
      ...catalog.models.filter((entry) => entry.brand_id === catalogBrand?.id).map((entry) => entry.name),
    ]);
  };
  const spellings = {
    brand: ["volkswagen", "VOLKS WAGEN", "Volkswagen", "Citroen", "Chevrolet", "Gurgel", null, "", "***", "GURGEL", "Ônix Motors"],
    model: ["gol", "Gol", "T-Cross", "t cross", "BR-800", "Opala", null, " ", "Onix"],
    color: ["branco perola", "Branco Pérola", "preto", null, "", "Azul-Marinho", "azul marinho"],
  };
  // Every mix of spellings, in an order that brings each key back under another spelling.
  const register: NamedVehicle[] = Array.from({ length: 400 }, (_, index) => ({
    brand: spellings.brand[index % spellings.brand.length]!,
    model: spellings.model[(index * 7) % spellings.model.length]!,
    color: spellings.color[(index * 3) % spellings.color.length]!,
  }));
  const brandsAsked = [...spellings.brand.filter((brand): brand is string => brand !== null), "Fiat", "citroën"];

  function expectPlain(vehicles: NamedVehicle[]) {
    expect(brandNames(catalog, vehicles)).toEqual(plainBrands(vehicles));
    expect(colorNames(catalog, vehicles)).toEqual(plainColors(vehicles));
    for (const brand of brandsAsked) expect(modelNames(catalog, vehicles, brand)).toEqual(plainModels(vehicles, brand));
  }

  it("answers what merging every vehicle's names gives, for a list asked again and for each list that replaces it", () => {
    expectPlain(register);
    expectPlain(register);
    // A vehicle saved, one whose names changed, and one archived away: each is a new list.
    expectPlain([{ brand: "Puma", model: "GTB", color: "Verde Limão" }, ...register]);
    expectPlain(register.map((vehicle, index) => (index === 5 ? { brand: "Agrale", model: "Marruá", color: "Cinza" } : vehicle)));
    expectPlain(register.slice(1));
    expectPlain([]);
  });
});

describe("year choices", () => {
  const today = new Date(2026, 4, 10);

  it("runs from next year down to 1950", () => {
    const years = yearChoices(today);
    expect(years[0]).toBe(2027);
    expect(years.at(-1)).toBe(1950);
    expect(years).toHaveLength(78);
  });

  it.each([
    [null, false],
    [1950, false],
    [2027, false],
    [1949, true],
    [2028, true],
  ])("year %s historical: %s", (year, expected) => {
    expect(isHistoricalYear(year, today)).toBe(expected);
  });
});
