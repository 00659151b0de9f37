import { describe, expect, it } from "vitest";
import { defaultSpecialty, newInspectionTemplate, specialtiesFirst, suggestedServices } from "./handedSettings";
import { defaultSettings } from "./records";

const ids = (list: Array<{ id: string }>) => list.map((service) => service.id);

describe("settings handed to other screens", () => {
  it("puts favourites first in their own order and skips unknown ids", () => {
    const order = ids(suggestedServices({ ...defaultSettings(), favorite_ids: ["service-030", "nao-existe", "service-001"] }));
    expect(order.slice(0, 3)).toEqual(["service-030", "service-001", "service-002"]);
    expect(order).toHaveLength(30);
    expect(new Set(order).size).toBe(30);
  });

  it("offers the plain catalogue without settings and an own service that replaces a built-in one", () => {
    expect(ids(suggestedServices(null))).toEqual(ids(suggestedServices(defaultSettings())));
    const own = { id: "service-010", category: "labor", description: "Preparação própria", category_label: "" };
    const list = suggestedServices({ ...defaultSettings(), services: [own], favorite_ids: ["service-010"] });
    expect(list[0]).toEqual(own);
    expect(list.filter((service) => service.id === "service-010")).toHaveLength(1);
  });

  it("proposes the preferred template at version 1, or the general one", () => {
    expect(newInspectionTemplate(null)).toEqual({ code: "general", version: 1 });
    expect(newInspectionTemplate({ ...defaultSettings(), checklist: "automotive" })).toEqual({ code: "automotive", version: 1 });
  });

  it("lists the workshop's specialties first and defaults to the first one offered", () => {
    const offered = ["mechanical", "electrical", "ac", "paint"];
    expect(specialtiesFirst(offered, ["paint", "tires", "ac"])).toEqual(["ac", "paint", "mechanical", "electrical"]);
    expect(defaultSpecialty(offered, ["tires", "paint", "ac"], "mechanical")).toBe("paint");
    expect(defaultSpecialty(offered, [], "mechanical")).toBe("mechanical");
  });
});
