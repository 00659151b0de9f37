import { describe, expect, it } from "vitest";
import {
  damagePlace,
  panelAccessibleName,
  panelCodes,
  panelCounts,
  panelStyle,
  parsePath,
  repairDescription,
  vehicleOutline,
  vehiclePanels,
} from "./vehiclePanels";

const damage = (kind: string, body_panel_code: string | null, region = "Outras regiões", description = "") => ({
  kind,
  body_panel_code,
  region,
  description,
});

describe("repairDescription", () => {
  it.each([
    [damage("Risco", "DoorFrontLeft", "Lateral esquerda", "Risco profundo"), "Reparo de risco na porta dianteira esquerda: Risco profundo"],
    [damage("Amassado", "Hood"), "Reparo de amassado no capô"],
    [damage("Amassado", "Trunk"), "Reparo de amassado no porta-malas / tampa traseira"],
    [damage("Risco", "DoorRearRight"), "Reparo de risco na porta traseira direita"],
    [damage("Outro", null), "Reparo de outro em outras regiões"],
    [damage("Quebra", null), "Reparo de quebra em outras regiões"],
    [damage("Trinca", "RearWindow"), "Reparo de trinca na vigia traseira"],
    [damage("Trinca", "TaillightLeft"), "Reparo de trinca na lanterna esquerda"],
    [damage("Desgaste de pintura", "WheelRearRight"), "Reparo de desgaste de pintura na roda traseira direita"],
    [damage("Risco", null, "Lateral direita"), "Reparo de risco na lateral direita"],
    [damage("Risco", null, "Frente"), "Reparo de risco na frente"],
    [damage("Risco", null, "Traseira"), "Reparo de risco na traseira"],
    [damage("Risco", null, "Interior"), "Reparo de risco no interior"],
    [damage("Risco", "Roof"), "Reparo de risco no teto"],
    [damage("Risco", "MirrorLeft"), "Reparo de risco no retrovisor esquerdo"],
  ])("%j → %s", (input, expected) => {
    expect(repairDescription(input)).toBe(expected);
  });

  it("cuts the whole text at 500 characters", () => {
    const text = repairDescription(damage("Risco", "Hood", "Capô", "x".repeat(600)));
    expect(text).toHaveLength(500);
    expect(text.startsWith("Reparo de risco no capô: xxx")).toBe(true);
    // Characters beyond the basic plane count once and are never split in half.
    const emoji = [...repairDescription(damage("Risco", "Hood", "Capô", "😀".repeat(600)))];
    expect(emoji).toHaveLength(500);
    expect(emoji.at(-1)).toBe("😀");
  });
});

describe("damagePlace and counts", () => {
  it("names the panel, or the region when there is none", () => {
    expect(damagePlace({ body_panel_code: "Roof", region: "Teto" })).toBe("Teto");
    expect(damagePlace({ body_panel_code: null, region: "Interior" })).toBe("Interior");
    expect(damagePlace({ body_panel_code: "Nope", region: "Interior" })).toBe("Interior");
  });

  it("counts per panel, leaving damages without panel out", () => {
    const counts = panelCounts([{ body_panel_code: "Roof" }, { body_panel_code: "Roof" }, { body_panel_code: null }]);
    expect([...counts]).toEqual([["Roof", 2]]);
  });

  it.each([
    [0, "Capô, 0 avarias registradas"],
    [1, "Capô, 1 avaria registrada"],
    [2, "Capô, 2 avarias registradas"],
  ])("names a panel with %i damages", (count, name) => {
    expect(panelAccessibleName("Capô", count)).toBe(name);
  });
});

describe("panelStyle", () => {
  const base = { damaged: false, pointed: false, selected: false, focused: false };
  it.each([
    [{}, "#f5f6f8", "#8292a4", 1.5, false],
    [{ damaged: true }, "#fbe6c9", "#b77420", 1.5, false],
    [{ damaged: true, selected: true }, "#d5e4ff", "#2563eb", 2.8, false],
    [{ selected: true, pointed: true }, "#d5e4ff", "#2563eb", 2.8, false],
    [{ damaged: true, pointed: true }, "#e2edff", "#2563eb", 2, false],
    [{ damaged: true, selected: true, focused: true }, "#d5e4ff", "#172434", 3, true],
    [{ damaged: true, focused: true }, "#fbe6c9", "#172434", 3, true],
    [{ focused: true }, "#f5f6f8", "#172434", 3, true],
    [{ pointed: true, focused: true }, "#e2edff", "#172434", 3, true],
  ])("%j → fill %s, stroke %s %d", (state, fill, stroke, strokeWidth, dashed) => {
    expect(panelStyle({ ...base, ...state })).toEqual({ fill, stroke, strokeWidth, dashed });
  });
});

describe("the panel table", () => {
  it("has the 25 stored codes in drawing order, each path readable", () => {
    expect(panelCodes).toHaveLength(25);
    expect(new Set(panelCodes).size).toBe(25);
    for (const panel of vehiclePanels) expect(parsePath(panel.d).at(-1)).toEqual({ op: "close", points: [] });
  });

  it("reads move, line, curve and close commands with their points", () => {
    expect(parsePath("M 1 2 L 3 4 C 5 6 7 8 9 10 Z")).toEqual([
      { op: "move", points: [[1, 2]] },
      { op: "line", points: [[3, 4]] },
      { op: "curve", points: [[5, 6], [7, 8], [9, 10]] },
      { op: "close", points: [] },
    ]);
    expect(parsePath(vehicleOutline).filter((command) => command.op === "curve")).toHaveLength(6);
  });
});
