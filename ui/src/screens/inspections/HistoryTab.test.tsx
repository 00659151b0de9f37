import { render } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { HistoryDetail } from "./HistoryTab";

const shown = (action: string, detail: string) => render(<HistoryDetail action={action} detail={detail} />).container.textContent;

describe("history details", () => {
  it.each([
    ["cancelled", "Cliente desistiu", "Cliente desistiu"],
    ["completed", "[1,2]", "[1,2]"],
    ["photo_removed", "0d7a3c4e-1b2f-4a5d-9e6f-7a8b9c0d1e2f", "Fotografia retirada do relatório. Arquivo interno preservado."],
    ["photo_added", '{"region":"Frente","caption":""}', "Frente · Sem legenda"],
    ["damage_updated", "not json", "Registro de alteração de avaria preservado."],
  ])("%s %j reads %j", (action, detail, text) => {
    expect(shown(action, detail)).toBe(text);
  });

  it("shows a damage's after state with its place, kind and severity", () => {
    const detail = JSON.stringify({
      before: { region: "Capô", kind: "Risco", body_panel_code: "Hood", severity: null, description: "antes" },
      after: { region: "Capô", kind: "Amassado", body_panel_code: "Hood", severity: "severe", description: "Amassado grande" },
    });
    const text = shown("damage_updated", detail);
    expect(text).toContain("Capô · Amassado · GraveAmassado grande");
    expect(text).toContain("Identificadores e valores registrados");
  });

  it("lists a saved revision, labelling known checklist keys and keeping unknown ones", () => {
    const detail = JSON.stringify({
      inspected_at: "2026-03-05T14:30",
      responsible: "",
      mileage: 1200,
      fuel: "1/2",
      notes: "",
      checklist: [
        { item_key: "keys", state: "regular", notes: "" },
        { item_key: "bodywork_1", state: "irregular", notes: "faltando" },
      ],
      damages: [{ region: "Interior", kind: "Outro", body_panel_code: null, description: "Banco rasgado", notes: "" }],
      photos: [],
    });
    const text = shown("saved", detail);
    for (const part of [
      "Data da vistoria: 05/03/2026, 14:30:00",
      "Responsável: Não informado",
      "Quilometragem: 1200",
      "Observações: Nenhuma",
      "Chaves recebidas: Presente / Regular",
      "bodywork_1: Ausente / Irregular · faltando",
      "Avaria 1: Interior / Outro. Banco rasgado",
      "Fotografias nesta revisão: 0",
    ])
      expect(text).toContain(part);
  });
});
