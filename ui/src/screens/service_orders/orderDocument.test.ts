import { describe, expect, it, vi } from "vitest";
import { eventDetailLines, materialUnitOptions } from "./orderDocument";
import { statusPayload } from "./StatusDialog";

vi.stubEnv("TZ", "America/Sao_Paulo");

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

  it.each([
    ["meter", "Unidade: Metro"],
    ["m2", "Unidade: Metro quadrado"],
    ["caixa", "Unidade: caixa"],
  ])("names the unit %s as the materials tab does", (unit, line) => {
    expect(eventDetailLines({ after: { unit } })).toEqual([line]);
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

describe("statusPayload", () => {
  const draft = { target: "delivered", confirmed: true, notes: "", deliveredLocal: "" };

  it.each([
    ["2026-03-10T10:15", "2026-03-10T13:15:00.000Z"],
    // Before 2019 São Paulo kept summer time: 23:30 on 2018-02-17 was repeated; the earlier one is taken.
    ["2018-02-17T23:30", "2018-02-18T01:30:00.000Z"],
    ["", ""],
  ])("sends the local delivery time %j as the UTC instant %j", (deliveredLocal, delivered_at) => {
    expect(statusPayload({ ...draft, deliveredLocal })).toEqual({ status: "delivered", confirmed: true, notes: "", delivered_at });
  });

  it("refuses a local time the clock skipped", () => {
    expect(() => statusPayload({ ...draft, deliveredLocal: "2018-11-04T00:30" })).toThrow(
      "Horário inválido ou inexistente no fuso deste computador.",
    );
  });
});
