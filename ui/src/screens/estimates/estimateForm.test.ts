// The estimate form model: typed decimals, the conversion from and back to the revision data,
// and the composed messages of the page's schema.
import { describe, expect, it } from "vitest";
import { newItemForm, toEstimateForm, toEstimateInput, type EstimateData, type EstimateForm } from "./estimateForm";

const customer = "3f1c2d4e-5a6b-4c7d-8e9f-0a1b2c3d4e5f";
const vehicle = "9a8b7c6d-5e4f-4a3b-9c1d-e2f3a4b5c6d7";
const damage = "11111111-2222-4333-a444-555555555555";

const stored: EstimateData = {
  id: "aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee",
  expected_version: 3,
  customer_id: customer,
  vehicle_id: vehicle,
  employee_id: null,
  inspection_id: null,
  issue_date: "2026-03-02",
  valid_until: "2026-03-17",
  notes: "",
  conditions: "À vista",
  discount_kind: "percent",
  discount_value: 1050,
  items: [
    {
      id: "bbbbbbbb-cccc-4ddd-9eee-ffffffffffff",
      source_damage_id: damage,
      category: "paint",
      category_label: "",
      description: "Pintura do capô",
      unit: "hour",
      quantity_milli: 2500,
      price_cents: "9000000000000",
      cost_cents: null,
      notes: "",
    },
  ],
};

/** A valid form with `items` item forms filled in. */
function formWith(...items: Array<Partial<ReturnType<typeof newItemForm>>>): EstimateForm {
  return {
    ...toEstimateForm({ ...stored, items: [] }),
    items: items.map((patch) => ({ ...newItemForm({ description: "Serviço" }), price_text: "10", ...patch })),
  };
}

const refusal = (form: EstimateForm) => {
  try {
    toEstimateInput(form);
  } catch (failure) {
    return (failure as Error).message;
  }
  return "converted";
};

describe("toEstimateForm and back", () => {
  it("writes money with two decimals, quantities with three, and an unknown cost empty", () => {
    const form = toEstimateForm(stored);
    expect(form.discount_text).toBe("10,50");
    expect(form.items[0]).toMatchObject({ quantity_text: "2,500", price_text: "90000000000,00", cost_text: "" });
  });

  it("answers the same data it was given", () => {
    const input = toEstimateInput(toEstimateForm(stored));
    expect(input.discount_value).toBe(1050n);
    expect(input.items).toEqual([
      {
        id: "bbbbbbbb-cccc-4ddd-9eee-ffffffffffff",
        source_damage_id: damage,
        category: "paint",
        category_label: "",
        description: "Pintura do capô",
        unit: "hour",
        quantity_milli: 2500n,
        price_cents: 9_000_000_000_000n,
        cost_cents: null,
        notes: "",
      },
    ]);
  });

  it("gives a new item no id key and trims the texts it passes on", () => {
    const input = toEstimateInput(formWith({ description: "  Troca  ", category: "custom", category_label: " Vidros " }));
    expect(input.items[0]).not.toHaveProperty("id");
    expect(input.items[0]).toMatchObject({ description: "Troca", category_label: "Vidros" });
  });
});

describe("typed decimals", () => {
  it.each([
    ["1,5", 1500n],
    ["1.5", 1500n],
    ["1.000", 1000n],
    [" 0,001 ", 1n],
  ])("quantity %j is %s thousandths", (text, milli) => {
    expect(toEstimateInput(formWith({ quantity_text: text })).items[0]!.quantity_milli).toBe(milli);
  });

  it.each(["1,0005", "-1", "", "1.000,5", "1 000"])("quantity %j is refused with the three-decimal sentence", (text) => {
    expect(refusal(formWith({ quantity_text: text }))).toBe("Informe número positivo com até 3 casas, sem separador de milhar.");
  });

  it("reads a percent discount of 12,5 as 1250 basis points and a blank cost as unknown", () => {
    const input = toEstimateInput({ ...formWith({ cost_text: "  " }), discount_text: "12,5" });
    expect(input.discount_value).toBe(1250n);
    expect(input.items[0]!.cost_cents).toBeNull();
  });

  it("stops at the first malformed text, the discount before the items", () => {
    expect(refusal({ ...formWith({ price_text: "x" }), discount_text: "1,234" })).toBe(
      "Informe número positivo com até 2 casas, sem separador de milhar.",
    );
    expect(refusal(formWith({ price_text: "90000000000,01" }))).toBe("Valor excede o limite permitido.");
  });
});

describe("schema messages", () => {
  it.each<[string, EstimateForm, string]>([
    ["a new form without customer and vehicle", { ...formWith(), customer_id: "", vehicle_id: "" },
      "Cliente: verifique o preenchimento. Veículo: verifique o preenchimento"],
    ["an empty description of the second item", formWith({}, { description: "   " }),
      "Item 2 · Descrição: preencha com valor válido"],
    ["a quantity above a million units", formWith({ quantity_text: "1000000,001" }),
      "Item 1 · Quantidade: acima do limite permitido"],
    ["a custom category without label", formWith({ category: "custom" }),
      "Item 1 · Categoria personalizada: Informe a categoria personalizada."],
    ["the unit other without notes", formWith({ unit: "other" }),
      "Item 1 · Observação: Justifique a unidade na observação do item."],
    ["a validity before the issue", { ...formWith(), valid_until: "2026-03-01" },
      "Campo: Validade não pode anteceder a emissão."],
    ["conditions above 6000 characters", { ...formWith(), conditions: "x".repeat(6001) },
      "Condições: acima do limite permitido"],
    ["an undeclared key in the first item", formWith({ surprise: 1 } as never),
      "Item 1 · Campo: verifique o preenchimento"],
    ["an unknown unit", formWith({ unit: "box" }), "Item 1 · Campo: verifique o preenchimento"],
    ["201 items", formWith(...Array.from({ length: 201 }, () => ({}))), "Campo: acima do limite permitido"],
  ])("%s", (_name, form, message) => {
    expect(refusal(form)).toBe(message);
  });

  it("reports only the first four issues", () => {
    const form = { ...formWith({ description: "" }, { description: "" }, { description: "" }), customer_id: "", vehicle_id: "x" };
    expect(refusal(form)).toBe(
      "Cliente: verifique o preenchimento. Veículo: verifique o preenchimento. " +
        "Item 1 · Descrição: preencha com valor válido. Item 2 · Descrição: preencha com valor válido",
    );
  });

  it("accepts the nil identifier and any case, and refuses a version digit of 9", () => {
    expect(refusal({ ...formWith(), employee_id: "00000000-0000-0000-0000-000000000000" })).toBe("converted");
    expect(refusal({ ...formWith(), customer_id: customer.toUpperCase() })).toBe("converted");
    expect(refusal({ ...formWith(), employee_id: "3f1c2d4e-5a6b-9c7d-8e9f-0a1b2c3d4e5f" })).toBe(
      "Responsável: verifique o preenchimento",
    );
  });
});
