import { describe, expect, it } from "vitest";
import {
  checkInspectionForm,
  detailToForm,
  filterInspections,
  newInspectionDraft,
  templateItems,
  type InspectionDetail,
  type InspectionForm,
  type InspectionSummary,
} from "./inspectionModel";

const vehicle = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
const damageId = "0d7a3c4e-1b2f-4a5d-9e6f-7a8b9c0d1e2f";
const photoId = "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";

function validForm(): InspectionForm {
  return {
    ...newInspectionDraft(vehicle, "general"),
    inspected_at: "2024-05-10T14:30",
    damages: [
      { body_panel_code: "Hood", severity: "light", id: damageId, region: "Capô", kind: "Risco", description: " Risco fundo ", notes: "" },
    ],
    photos: [{ id: photoId, region: "Frente", damage_id: damageId, caption: "", position: 0 }],
  };
}

const firstProblem = (change: (form: InspectionForm) => unknown) => {
  const result = checkInspectionForm(change(validForm()));
  return result.ok ? "ok" : result.message;
};

describe("the form rules", () => {
  it.each([
    ["a valid form", (form: InspectionForm) => form, "ok"],
    ["30 February", (form: InspectionForm) => ({ ...form, inspected_at: "2024-02-30T10:00" }), "Data inválida."],
    ["2099-02-30", (form: InspectionForm) => ({ ...form, inspected_at: "2099-02-30T10:00" }), "Data inválida."],
    ["the year 1999", (form: InspectionForm) => ({ ...form, inspected_at: "1999-05-10T10:00" }), "Data inválida."],
    ["hour 24", (form: InspectionForm) => ({ ...form, inspected_at: "2024-05-10T24:00" }), "Data inválida."],
    ["unpadded parts", (form: InspectionForm) => ({ ...form, inspected_at: "2024-2-3T9:00" }), "Informe data e hora válidas."],
    ["a blank for T", (form: InspectionForm) => ({ ...form, inspected_at: "2024-05-06 10:00" }), "Informe data e hora válidas."],
    ["no vehicle", (form: InspectionForm) => ({ ...form, vehicle_id: "" }), "Selecione um veículo."],
    ["a missing key", ({ notes: _dropped, ...form }: InspectionForm) => form, "Invalid input: expected string, received undefined"],
    ["mileage too big", (form: InspectionForm) => ({ ...form, mileage: 10_000_000 }), "Too big: expected number to be <=9999999"],
    ["unknown template", (form: InspectionForm) => ({ ...form, checklist_template: { code: "boats", version: 1 } }), "Modelo indisponível."],
    ["unknown template version", (form: InspectionForm) => ({ ...form, checklist_template: { code: "general", version: 2 } }), "Modelo indisponível."],
    [
      "a key from another template",
      (form: InspectionForm) => ({ ...form, checklist: [...form.checklist.slice(1), { item_key: "bodywork_1", state: "unchecked", notes: "" }] }),
      "Checklist inválido.",
    ],
    [
      "a key given twice in place of another",
      (form: InspectionForm) => ({ ...form, checklist: [...form.checklist.slice(1), form.checklist[1]!] }),
      "Checklist inválido.",
    ],
    ["duplicate photo ids", (form: InspectionForm) => ({ ...form, photos: [form.photos[0]!, { ...form.photos[0]!, position: 1 }] }), "Há itens duplicados."],
    ["duplicate damage ids", (form: InspectionForm) => ({ ...form, damages: [form.damages[0]!, form.damages[0]!] }), "Há itens duplicados."],
    [
      "a photo linked to a missing damage",
      (form: InspectionForm) => ({ ...form, photos: [{ ...form.photos[0]!, damage_id: vehicle }] }),
      "Uma fotografia referencia avaria ausente.",
    ],
    ["a blank damage description", (form: InspectionForm) => ({ ...form, damages: [{ ...form.damages[0]!, description: "   " }] }), "Descreva cada avaria."],
  ])("%s → %s", (_case, change, expected) => {
    expect(firstProblem(change)).toBe(expected);
  });

  it("passes a checklist with every key plus one repeated", () => {
    expect(firstProblem((form) => ({ ...form, checklist: [...form.checklist, form.checklist[0]!] }))).toBe("ok");
  });

  it("sends trimmed texts and drops keys it does not declare", () => {
    const result = checkInspectionForm({ ...validForm(), responsible: "  Ana  ", extra: 1 });
    expect(result.ok).toBe(true);
    if (!result.ok) return;
    expect(result.form.responsible).toBe("Ana");
    expect(result.form.damages[0]!.description).toBe("Risco fundo");
    expect("extra" in result.form).toBe(false);
  });
});

describe("new drafts", () => {
  it("takes the named template's items, all unchecked", () => {
    const draft = newInspectionDraft(vehicle, "bodywork");
    expect(draft.checklist).toHaveLength(19);
    expect(new Set(draft.checklist.map((item) => item.state))).toEqual(new Set(["unchecked"]));
    expect(draft.checklist_template).toEqual({ code: "bodywork", version: 1 });
    expect(draft.inspected_at).toMatch(/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/);
  });

  it("keeps an unknown code over the first template's items, and the rules refuse it first", () => {
    const draft = newInspectionDraft(vehicle, "boats");
    expect(draft.checklist_template).toEqual({ code: "boats", version: 1 });
    expect(draft.checklist.map((item) => item.item_key)).toEqual(templateItems({ checklist_template: null }).map((item) => item.key));
    expect(checkInspectionForm(draft)).toEqual({ ok: false, message: "Modelo indisponível." });
  });
});

describe("detailToForm", () => {
  const form = validForm();
  const detail: InspectionDetail = {
    ...form,
    checklist_template: { code: "general", name: "Recebimento geral", version: 1, items: [] },
    id: "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b",
    number: 12,
    status: "completed",
    version: 7,
    created_at: "2024-05-10T17:30:00.000Z",
    updated_at: "2024-05-10T17:40:00.000Z",
    completed_at: "2024-05-10T17:40:00.000Z",
    snapshot: null,
    photos: [{ ...form.photos[0]!, width: 800, height: 600, bytes: 1234 }],
    history: [],
  };

  it("keeps only the save input's fields, with the version to expect", () => {
    const rebuilt = detailToForm(detail);
    expect(rebuilt.checklist_template).toEqual({ code: "general", version: 1 });
    expect(rebuilt.expected_version).toBe(7);
    expect(rebuilt.photos).toEqual([{ id: photoId, region: "Frente", damage_id: damageId, caption: "", position: 0 }]);
    expect(Object.keys(rebuilt).sort()).toEqual(Object.keys(form).sort());
  });

  it("refuses an answer that does not pass, listing the problem", () => {
    expect(() => detailToForm({ ...detail, fuel: "Meio" })).toThrow(/fuel/);
  });
});

describe("templateItems", () => {
  it("prefers the frozen items, then the built-in template named, then the first", () => {
    const frozen = [{ key: "x", label: "X", category: "C" }];
    expect(templateItems({ checklist_template: { code: "general", version: 1, items: frozen } })).toBe(frozen);
    expect(templateItems({ checklist_template: { code: "bodywork", version: 1 } })).toHaveLength(19);
    expect(templateItems({ checklist_template: { code: "bodywork", version: 9 } })).toHaveLength(13);
  });
});

describe("filterInspections", () => {
  const row = (number: number, plate: string, customer: string): InspectionSummary => ({
    id: String(number),
    number,
    vehicle_id: vehicle,
    plate,
    vehicle: "Fiat Uno",
    customer,
    status: "draft",
    responsible: "",
    employee_id: null,
    created_at: "",
    completed_at: null,
  });
  const rows = [row(12, "ABC1D23", "Maria"), row(7, "XYZ9A88", "José Lima"), row(3, "ABC1D23", "Ana")];
  it.each([
    ["abc 12", [12]],
    ["Jose", [7]],
    ["JOSÉ lima", [7]],
    ["abc-1d", [12, 3]],
    ["", [12, 7, 3]],
    ["   ", [12, 7, 3]],
    ["abc 99", []],
  ])("%j keeps %j", (search, numbers) => {
    expect(filterInspections(rows, search).map((found) => found.number)).toEqual(numbers);
  });
});
