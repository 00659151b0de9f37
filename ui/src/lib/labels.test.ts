import { describe, expect, it } from "vitest";
import {
  entryKindLabels,
  labelCatalog,
  specialtyLabels,
  statusLabel,
  titleStatus,
  viewLabels,
} from "./labels";
import { formatCell } from "./formatCell";
import { normalizeSearch, titleText } from "./text";

describe("label catalogue", () => {
  it("keeps its eighteen dictionaries in order", () => {
    expect(Object.keys(labelCatalog)).toEqual([
      "product_type", "order_status", "appointment_status", "priority", "purchase_status", "movement_kind",
      "entry_kind", "unit", "direction", "specialty", "stage", "block", "source", "archive", "task_status",
      "financial_status", "estimate_status", "inspection_status",
    ]);
    expect(Object.keys(labelCatalog.order_status)).toEqual([
      "draft", "open", "in_progress", "waiting_parts", "completed", "delivered", "cancelled",
    ]);
  });

  it.each([
    ["active", "archive", "Ativos / não encerrados"],
    ["delivered", "order_status", "Entregue"],
    ["teleported", "order_status", "teleported"],
    ["open", "no_such_dictionary", "open"],
    ["constructor", "order_status", "constructor"],
  ])("statusLabel(%j, %j) → %j", (status, dictionary, label) => {
    expect(statusLabel(status, dictionary)).toBe(label);
  });

  it("labels codes differently where a screen table says so", () => {
    expect(formatCell("multiservice", "specialty")).toBe("Multisserviços");
    expect(specialtyLabels.multiservice).toBe("Centro automotivo / multisserviços");
    expect(formatCell("payment_reversal", "entry_kind")).toBe("Estorno de liquidação");
    expect(entryKindLabels.payment_reversal).toBe("Estorno");
    expect(Object.keys(viewLabels)).toHaveLength(12);
  });
});

describe("titleStatus", () => {
  const today = "2026-03-10";
  it.each([
    [{ amount_cents: 1000, paid_cents: 1000, due_date: "2026-03-01" }, "paid"],
    [{ amount_cents: 1000, paid_cents: 400, due_date: "2026-03-01" }, "overdue"],
    [{ amount_cents: 1000, paid_cents: 400, due_date: "2026-03-20" }, "partial"],
    [{ amount_cents: 1000, paid_cents: 0, due_date: today }, "open"],
    [{ amount_cents: 1000, paid_cents: 1000, due_date: "2026-03-01", cancelled_at: "2026-03-02T10:00:00.000Z" }, "cancelled"],
    [{ amount_cents: "9000000000000", paid_cents: "9000000000000", due_date: "2026-03-01" }, "paid"],
  ])("%j → %s", (title, status) => {
    expect(titleStatus(title, today)).toBe(status);
  });
});

describe("formatCell", () => {
  it.each([
    [null, "money", "—"],
    ["", "date", "—"],
    [123456, "money", "R$ 1.234,56"],
    [1500, "quantity", "1,500"],
    ["2026-03-10", "date", "10/03/2026"],
    ["2026-02-30", "date", "2026-02-30"],
    ["2026-03-10 14:30", "civil_datetime", "10/03/2026 14:30"],
    ["open", "financial_status", "Em aberto"],
    ["teleported", "order_status", "teleported"],
    ["texto livre", "text", "texto livre"],
    ["não é instante", "timestamp", "não é instante"],
  ])("(%j, %j) → %j", (value, type, text) => {
    expect(formatCell(value, type)).toBe(text);
  });
});

describe("text rules", () => {
  it("folds accents and case for search", () => {
    expect(normalizeSearch("São Paulo")).toBe("sao paulo");
    expect(normalizeSearch("AÇÃO Çedilha")).toBe("acao cedilha");
    expect(normalizeSearch("São Paulo").includes(normalizeSearch("SAO"))).toBe(true);
  });
  it("bounds titles", () => {
    expect(titleText.parse("  Revisão ")).toBe("Revisão");
    expect(titleText.safeParse("   ").error?.issues[0]?.message).toBe("Informe o título.");
    expect(titleText.safeParse("é".repeat(160)).success).toBe(true);
    expect(titleText.safeParse("é".repeat(161)).success).toBe(false);
  });
});
