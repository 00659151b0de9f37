import { describe, expect, it } from "vitest";
import { defaultSettings, type PersonalizationDraft, type PersonalizationState } from "./records";
import {
  addCustomService,
  buildCustomService,
  chooseProfile,
  completionTest,
  favoritesSummary,
  listedServices,
  mergedServices,
  moveShortcut,
  newDraft,
  openingPoint,
  shortcutsSummary,
  specialtiesSummary,
  toggleSpecialty,
} from "./wizardModel";

const workshop = { name: "Oficina Central", phone: "", email: "", address: "", logo: null };

function state(extra: Partial<PersonalizationState> = {}): PersonalizationState {
  return {
    installation_kind: "new",
    status: "not_started",
    step: 0,
    settings: defaultSettings(),
    draft: null,
    specialties: [],
    version: 1,
    completed_at: null,
    ...extra,
  };
}

function draft(extra: Partial<PersonalizationDraft> = {}, settings: Partial<PersonalizationDraft["settings"]> = {}): PersonalizationDraft {
  return { workshop, specialties: [], ...extra, settings: { ...defaultSettings(), profile: "mechanical", ...settings } };
}

const ids = (services: Array<{ id: string }>) => services.map((service) => service.id);

describe("opening the wizard", () => {
  it("starts a new draft at the welcome from the current workshop, specialties and active settings", () => {
    const active = { ...defaultSettings(), profile: "bodywork", highlights: ["paint", "ac"] };
    const point = openingPoint(state({ settings: active, specialties: ["bodywork", "paint"], step: 4 }), workshop);
    expect(point.step).toBe(0);
    expect(point.draft).toEqual({
      workshop,
      specialties: ["bodywork", "paint"],
      // A highlight that is no longer a specialty would be refused by the core.
      settings: { ...active, highlights: ["paint"] },
    });
  });

  it("resumes a stored draft at its stored step", () => {
    const stored = draft({ specialties: ["ac"] });
    expect(openingPoint(state({ draft: stored, step: 3, status: "deferred" }), { ...workshop, name: "Outra" })).toEqual({
      step: 3,
      draft: stored,
    });
  });

  it("does not share lists with the active settings", () => {
    const active = state();
    const point = newDraft(active, workshop);
    point.settings.shortcuts.push("finance");
    expect(active.settings.shortcuts).toEqual(["inspections", "estimates", "customers", "vehicles"]);
  });
});

describe("profile and specialties", () => {
  it("adds a profile's specialties after the chosen ones and removes none", () => {
    const mechanical = chooseProfile(draft({}, { profile: null }), "mechanical");
    const automotive = chooseProfile(mechanical, "automotive");
    expect(automotive.settings.profile).toBe("automotive");
    expect(automotive.specialties).toEqual(["mechanical", "engine", "brakes", "maintenance", "multiservice", "tires"]);
  });

  it("unticking a specialty takes it out of the highlights too", () => {
    const next = toggleSpecialty(draft({ specialties: ["paint", "bodywork"] }, { highlights: ["paint", "bodywork"] }), "paint", false);
    expect(next.specialties).toEqual(["bodywork"]);
    expect(next.settings.highlights).toEqual(["bodywork"]);
  });
});

describe("services", () => {
  it.each([
    ["paint hidden without the specialty", draft(), false, false],
    ["paint shown with the specialty", draft({ specialties: ["paint"] }), false, true],
    ["paint shown as a favourite", draft({}, { favorite_ids: ["service-011"] }), false, true],
    ["paint shown with all services", draft(), true, true],
  ])("%s", (_case, value, showAll, paintListed) => {
    const listed = ids(listedServices(value, showAll));
    expect(listed.includes("service-011")).toBe(paintListed);
    // General labour is always offered.
    expect(listed).toContain("service-010");
  });

  it("lets a custom service replace the built-in one whose id it takes", () => {
    const own = { id: "service-010", category: "labor", description: "Preparação própria", category_label: "" };
    const merged = mergedServices({ ...defaultSettings(), services: [own] });
    expect(merged).toHaveLength(30);
    expect(merged[0]).toEqual(own);
    expect(merged.filter((service) => service.id === "service-010")).toEqual([own]);
  });

  it.each([
    [{ description: "  Higienização  ", category: "other", categoryName: "ignorado" }, { description: "Higienização", category_label: "" }],
    [{ description: "Envelopamento", category: "custom", categoryName: "Estética" }, { description: "Envelopamento", category_label: "Estética" }],
  ])("builds a custom service from %o", (fields, expected) => {
    expect(buildCustomService(fields, "custom-1")).toEqual({ service: { id: "custom-1", category: fields.category, ...expected } });
  });

  it("refuses a custom category without a name", () => {
    expect(buildCustomService({ description: "Envelopamento", category: "custom", categoryName: "   " }, "custom-1")).toEqual({
      message: "Informe a categoria personalizada.",
    });
  });

  it("adds a custom service as a favourite", () => {
    const service = { id: "custom-1", category: "other", description: "Higienização", category_label: "" };
    const next = addCustomService(draft({}, { favorite_ids: ["service-001"] }), service);
    expect(next.settings.services).toEqual([service]);
    expect(next.settings.favorite_ids).toEqual(["service-001", "custom-1"]);
  });

  it("adds the same service once, whatever its case and blanks, but keeps one of another category", () => {
    const service = { id: "custom-1", category: "other", description: "Higienização", category_label: "" };
    const once = addCustomService(draft({}), service);
    const again = addCustomService(once, { ...service, id: "custom-2", description: " HIGIENIZAÇÃO " });
    expect(again).toBe(once);
    const elsewhere = addCustomService(once, { ...service, id: "custom-3", category: "labor" });
    expect(elsewhere.settings.services.map((own) => own.id)).toEqual(["custom-1", "custom-3"]);
  });
});

describe("shortcuts", () => {
  it.each([
    [0, 1, ["estimates", "inspections", "customers"]],
    [2, 1, ["inspections", "customers", "estimates"]],
    [0, 2, ["estimates", "customers", "inspections"]],
    [0, -1, ["inspections", "estimates", "customers"]],
    [2, 3, ["inspections", "estimates", "customers"]],
  ])("moves the shortcut at %i to %i", (from, to, expected) => {
    expect(moveShortcut(draft({}, { shortcuts: ["inspections", "estimates", "customers"] }), from, to).settings.shortcuts).toEqual(expected);
  });
});

describe("page-side completion test", () => {
  it.each([
    ["a workshop rule first", draft({ workshop: { ...workshop, name: "A", email: "errado" } }, { profile: null }), "Informe pelo menos 2 caracteres."],
    ["then the e-mail", draft({ workshop: { ...workshop, email: "errado" } }), "Informe um e-mail válido."],
    ["then the profile", draft({}, { profile: null }), "Selecione a atividade principal."],
    ["a profile outside the six", draft({}, { profile: "tires" }), "Selecione a atividade principal."],
    ["nothing when both pass", draft(), null],
  ])("%s", (_case, value, expected) => {
    expect(completionTest(value)).toBe(expected);
  });
});

describe("review lines", () => {
  it("joins labels and descriptions, or says that none was chosen", () => {
    const empty = draft({}, { shortcuts: [], favorite_ids: [] });
    expect([specialtiesSummary(empty), favoritesSummary(empty), shortcutsSummary(empty)]).toEqual([
      "Nenhuma adicional",
      "Nenhum selecionado",
      "Sem atalhos",
    ]);
    const full = draft({ specialties: ["paint", "ac"] }, { shortcuts: ["finance", "agenda"], favorite_ids: ["service-030", "service-001"] });
    expect([specialtiesSummary(full), favoritesSummary(full), shortcutsSummary(full)]).toEqual([
      "Pintura · Ar-condicionado",
      // Favourites follow the merged list's order, not the order they were ticked.
      "Diagnóstico mecânico · Pneus",
      "Financeiro → Agenda operacional",
    ]);
  });
});
