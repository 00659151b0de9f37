// The agenda's days, windows and form payloads, pinned to New York (a zone with both clock
// changes: 2026-03-08 skips 02:00–02:59, 2026-11-01 repeats 01:00–01:59).
import { describe, expect, it, vi } from "vitest";
import { FieldRefusal } from "../../kit/refusal";
import { addDays } from "../../lib/dates";
import { agendaRead, appointmentsOfDay, noFilters, shownDays, specialtyChoices, type AppointmentRow } from "./agendaModel";
import { draftFor, remarkPayload, savePayload, type AppointmentDraft } from "./appointmentForm";
import { deliveryLists, type OrderRow } from "./deliveryLists";

vi.stubEnv("TZ", "America/New_York");

const read = (view: "day" | "week" | "list", referenceDay: string, listEnd = referenceDay) =>
  agendaRead({ view, referenceDay, listEnd, filters: noFilters, query: "", page: 0 });

function row(starts_at: string, ends_at: string): AppointmentRow {
  return { id: starts_at, starts_at, ends_at } as AppointmentRow;
}

describe("the days and the window of a view", () => {
  it("opens a Sunday on Monday to Sunday of its week, and moves by seven days", () => {
    expect(shownDays("week", "2026-03-15")).toEqual([
      "2026-03-09", "2026-03-10", "2026-03-11", "2026-03-12", "2026-03-13", "2026-03-14", "2026-03-15",
    ]);
    expect(shownDays("week", addDays("2026-03-15", 7))[0]).toBe("2026-03-16");
    expect(shownDays("day", "2026-03-15")).toEqual(["2026-03-15"]);
  });

  it("sends local midnights as instants, across a clock change", () => {
    // The week of the spring change: Monday at −05:00, the following Monday at −04:00.
    expect(read("week", "2026-03-08")).toMatchObject({
      from: "2026-03-02T05:00:00.000Z",
      until: "2026-03-09T04:00:00.000Z",
      employee_id: null,
      resource_id: null,
      offset: 0,
      limit: 100,
    });
    // The autumn change's day lasts 25 hours.
    const day = read("day", "2026-11-01");
    expect(Date.parse(day.until) - Date.parse(day.from)).toBe(25 * 3_600_000);
    expect(read("list", "2026-03-01", "2026-03-31")).toMatchObject({
      from: "2026-03-01T05:00:00.000Z",
      until: "2026-04-01T04:00:00.000Z",
    });
  });

  it("refuses a list period that ends before it starts, and pages by a hundred", () => {
    expect(() => read("list", "2026-03-10", "2026-03-09")).toThrow("Fim do período deve ser posterior ou igual ao início.");
    const filtered = agendaRead({
      view: "day",
      referenceDay: "2026-03-10",
      listEnd: "2026-03-10",
      filters: { employeeId: "e1", resourceId: "r1", specialty: "custom", status: "arrived" },
      query: "ABC",
      page: 2,
    });
    expect(filtered).toMatchObject({ employee_id: "e1", resource_id: "r1", specialty: "custom", status: "arrived", query: "ABC", offset: 200 });
  });

  it("shows an appointment on every day it overlaps, and not on a day it only touches", () => {
    const rows = [
      row("2026-03-10T20:00:00Z", "2026-03-12T14:00:00Z"), // Tue 16:00 to Thu 10:00 local
      row("2026-03-13T04:00:00Z", "2026-03-13T05:00:00Z"), // Fri 00:00 to 01:00: Friday only
      row("2026-03-12T03:00:00Z", "2026-03-12T04:00:00Z"), // Wed 23:00 to Thu 00:00: Wednesday only
    ];
    const ids = (day: string) => appointmentsOfDay(rows, day).map((item) => item.id);
    expect(ids("2026-03-09")).toEqual([]);
    expect(ids("2026-03-10")).toEqual([rows[0]!.id]);
    expect(ids("2026-03-11")).toEqual([rows[0]!.id, rows[2]!.id]);
    expect(ids("2026-03-12")).toEqual([rows[0]!.id]);
    expect(ids("2026-03-13")).toEqual([rows[1]!.id]);
  });

  it("offers the workshop's specialties first, then the rest, then the custom one", () => {
    const values = specialtyChoices(["paint", "unknown", "paint", "brakes"]).map((choice) => choice.value);
    expect(values.slice(0, 3)).toEqual(["paint", "brakes", "mechanical"]);
    expect(values.at(-1)).toBe("custom");
    expect(new Set(values).size).toBe(values.length);
  });
});

describe("the form's payloads", () => {
  const draft = (patch: Partial<AppointmentDraft>): AppointmentDraft => ({
    ...draftFor(null, "2026-03-10", []),
    title: "Revisão",
    customerId: "c1",
    vehicleId: "v1",
    ...patch,
  });

  it("opens a new appointment at 09:00 for an hour, with the first preferred specialty", () => {
    expect(draftFor(null, "2026-03-10", ["tires"])).toMatchObject({
      start: "2026-03-10T09:00",
      end: "2026-03-10T10:00",
      specialty: "tires",
      priority: "normal",
    });
    expect(savePayload(draft({}))).toMatchObject({
      starts_at: "2026-03-10T09:00:00-04:00",
      ends_at: "2026-03-10T10:00:00-04:00",
      specialty_label: "Mecânica geral",
      employee_id: null,
      order_id: null,
      overlap_reason: "",
    });
  });

  it("does not send a skipped time, and asks for the offset of a repeated one", () => {
    expect(() => savePayload(draft({ start: "2026-03-08T02:30", end: "2026-03-08T04:00" }))).toThrow(
      "Horário inválido ou inexistente no fuso deste computador.",
    );
    const repeated = draft({ start: "2026-11-01T01:30", end: "2026-11-01T03:00" });
    expect(() => savePayload(repeated)).toThrow("Horário repetido por mudança de fuso. Escolha explicitamente o offset.");
    expect(savePayload({ ...repeated, startChoice: "2026-11-01T01:30:00-05:00" }).starts_at).toBe("2026-11-01T01:30:00-05:00");
  });

  it.each([
    ["start", { start: "" }],
    ["end", { end: "" }],
  ])("refuses a %s whose hour is still empty beside that field", (field, fields) => {
    // The date field gives "" until both the date and the hour are typed.
    const refusal = (() => {
      try {
        savePayload(draft(fields));
      } catch (failure) {
        return failure;
      }
    })();
    expect(refusal).toBeInstanceOf(FieldRefusal);
    expect(refusal).toMatchObject({ field, message: "Horário inválido ou inexistente no fuso deste computador." });
  });

  it("reopens a stored repeated time with the offset it was stored with", () => {
    const stored = {
      ...draftFor(null, "2026-11-01", []),
      starts_at: "2026-11-01T06:30:00Z", // 01:30 at −05:00, the second 01:30
      ends_at: "2026-11-01T07:30:00Z",
      customer_id: "c1",
      vehicle_id: "v1",
      employee_id: null,
      order_id: null,
      specialty: "custom",
      specialty_label: "Blindagem",
      title: "Porta",
      priority: "high",
      notes: "",
      overlap_reason: "",
      resources: [{ resource_id: "r1" }],
    } as unknown as AppointmentRow;
    const reopened = draftFor(stored, "2026-11-01", []);
    expect(reopened).toMatchObject({ start: "2026-11-01T01:30", startChoice: "2026-11-01T01:30:00-05:00", customLabel: "Blindagem", resourceIds: ["r1"] });
    expect(savePayload(reopened)).toMatchObject({ starts_at: "2026-11-01T01:30:00-05:00", specialty_label: "Blindagem" });
  });

  it.each([
    [{ end: "2026-03-10T09:00" }, "Fim deve ser posterior ao início."],
    [{ allowOverlap: true, overlapReason: " ab " }, "Informe o motivo da sobreposição."],
    [{ title: "   " }, "Informe o título."],
    [{ specialty: "custom", customLabel: "x".repeat(81) }, "Informe o nome da especialidade."],
    [{ specialty: "custom", customLabel: "  " }, "Informe o nome da especialidade."],
    [{ resourceIds: Array.from({ length: 21 }, (_, index) => `r${index}`) }, "Selecione até vinte unidades físicas."],
    [{ resourceIds: ["r1", "r1"] }, "Recurso repetido."],
  ])("refuses %j with its sentence", (patch, sentence) => {
    expect(() => savePayload(draft(patch))).toThrow(sentence);
  });

  it("takes a custom name of 80 characters, trimmed, and a confirmed overlap with its reason", () => {
    const payload = savePayload(draft({ specialty: "custom", customLabel: ` ${"x".repeat(80)} `, allowOverlap: true, overlapReason: "Encaixe" }));
    expect(payload).toMatchObject({ specialty_label: "x".repeat(80), allow_overlap: true, overlap_reason: "Encaixe" });
  });

  it("checks the remark before the confirmation box", () => {
    expect(() => remarkPayload("status", " ab ", "arrived", true)).toThrow("Informe um motivo/observação com pelo menos 3 caracteres.");
    expect(() => remarkPayload("status", "Chegou", "arrived", false)).toThrow("Confirme a mudança de situação.");
    expect(remarkPayload("status", "Chegou", "arrived", true)).toEqual({ status: "arrived", notes: "Chegou", confirmed: true });
    expect(remarkPayload("note", "Ligar amanhã", "", false)).toEqual({ notes: "Ligar amanhã" });
  });
});

describe("the service orders' deadlines", () => {
  const order = (number: number, status: string, due_date: string) => ({ id: `o${number}`, number, status, due_date }) as OrderRow;
  const orders = [
    order(4, "in_progress", "2026-03-09"),
    order(2, "open", "2026-03-09"),
    order(3, "completed", ""),
    order(1, "completed", "2026-03-01"),
    order(5, "delivered", "2026-03-01"),
    order(6, "open", "2026-03-10"),
    order(7, "open", "2026-02-30"),
  ];
  it("lists orders due before today as overdue and completed ones as ready, by due date then number", () => {
    expect(deliveryLists(orders, "overdue", "2026-03-10").map((item) => item.number)).toEqual([1, 2, 4]);
    expect(deliveryLists(orders, "ready", "2026-03-10").map((item) => item.number)).toEqual([1, 3]);
  });
});
