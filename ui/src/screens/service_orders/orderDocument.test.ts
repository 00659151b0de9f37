import { describe, expect, it } from "vitest";
import { eventDetailLines, materialUnitOptions } from "./orderDocument";

describe("eventDetailLines", () => {
  it("labels the known keys of `after` in their arriving order and skips the rest", () => {
    expect(
      eventDetailLines({
        before: "open",
        after: {
          description: "Cabo",
          due_date: "",
          employee_name: null,
          id: "x",
          priority: "urgent",
          quantity_milli: 2500,
          specialty: "brakes",
          status: "paused",
          unit: "caixa",
        },
        notes: "Motivo",
      }),
    ).toEqual([
      "Anterior: Aberta",
      "Descrição: Cabo",
      "Previsão: Não informado",
      "Responsável: Não informado",
      "Prioridade: Urgente",
      "Quantidade: 2.5",
      "Especialidade: Freios e suspensão",
      "Situação: Pausada",
      "Unidade: caixa",
      "Motivo",
    ]);
  });

  it.each([
    ["in_progress", "Situação: Em execução"],
    ["received", "Situação: Recebido"],
    ["odd", "Situação: odd"],
  ])("reads status %s in the order, task and material labels", (status, line) => {
    expect(eventDetailLines({ after: { status } })).toEqual([line]);
  });

  it("keeps a production detail without `after` to its notes", () => {
    expect(eventDetailLines({ before: { stage_code: null }, notes: "Aguardando scanner" })).toEqual(["Aguardando scanner"]);
    expect(eventDetailLines(null)).toEqual([]);
  });
});

describe("materialUnitOptions", () => {
  it("lists the estimate units and then the metre", () => {
    expect(materialUnitOptions.map((option) => option.value)).toEqual(["unit", "hour", "liter", "kg", "m2", "service", "other", "meter"]);
  });
});
