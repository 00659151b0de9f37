// Pinned to São Paulo: UTC−3 without daylight saving since 2019, with it before.
import { describe, expect, it, vi } from "vitest";
import {
  addDays,
  appointmentSpan,
  civilDate,
  isCivilDate,
  localCandidates,
  localCivil,
  offsetText,
  periodRange,
  resolveLocalTime,
  weekOf,
} from "./dates";
import { formatCell } from "./formatCell";

// Dates are read when the tests run, so setting the zone here still comes first.
vi.stubEnv("TZ", "America/Sao_Paulo");

describe("civil dates", () => {
  it.each([
    ["2024-02-29", true],
    ["2025-02-29", false],
    ["2026-02-30", false],
    ["2026-13-01", false],
    ["2026-1-01", false],
    ["2026-01-01 ", false],
    ["2026-12-31", true],
  ])("%j is valid: %s", (text, valid) => {
    expect(isCivilDate(text)).toBe(valid);
    expect(civilDate.safeParse(text).success).toBe(valid);
  });

  it("says which sentence a bad date gets", () => {
    const result = civilDate.safeParse("2025-02-29");
    expect(result.success ? "" : result.error.issues[0]?.message).toBe("Informe uma data válida.");
    expect(() => addDays("2025-02-29", 1)).toThrow("Informe uma data válida.");
  });

  it("adds days across months and years", () => {
    expect(addDays("2026-01-31", 1)).toBe("2026-02-01");
    expect(addDays("2026-03-01", -1)).toBe("2026-02-28");
    expect(addDays("2025-12-31", 1)).toBe("2026-01-01");
  });

  it("keeps whole days across the old midnight clock change", () => {
    // 2018-11-04 00:00 did not exist in São Paulo.
    expect(addDays("2018-11-03", 1)).toBe("2018-11-04");
    expect(periodRange("2018-11-04")).toEqual({
      from: "2018-11-04T03:00:00.000Z",
      until: "2018-11-05T02:00:00.000Z",
    });
  });

  it("lists a Sunday's week from the Monday before it", () => {
    expect(weekOf("2026-03-15")).toEqual([
      "2026-03-09", "2026-03-10", "2026-03-11", "2026-03-12", "2026-03-13", "2026-03-14", "2026-03-15",
    ]);
    expect(weekOf("2026-03-09")[0]).toBe("2026-03-09");
  });

  it("turns a period into half-open UTC instants", () => {
    expect(periodRange("2026-03-01", "2026-03-31")).toEqual({
      from: "2026-03-01T03:00:00.000Z",
      until: "2026-04-01T03:00:00.000Z",
    });
    expect(() => periodRange("2026-03-02", "2026-03-01")).toThrow(
      "Fim do período deve ser posterior ou igual ao início.",
    );
  });

  it("reads the local day of an instant", () => {
    expect(localCivil("2026-03-11T02:59:59Z")).toBe("2026-03-10");
    expect(localCivil("2026-03-11T03:00:00Z")).toBe("2026-03-11");
  });
});

describe("local times", () => {
  it("resolves a plain time to its single offset", () => {
    expect(localCandidates("2026-06-10T14:30")).toEqual(["2026-06-10T14:30:00-03:00"]);
    expect(resolveLocalTime("2026-06-10T14:30")).toBe("2026-06-10T14:30:00-03:00");
    expect(offsetText("2026-06-10T17:30:00Z")).toBe("-03:00");
  });

  it("refuses malformed and impossible times", () => {
    for (const text of ["2026-06-10 14:30", "2026-06-10T24:00", "2026-02-30T10:00", "2026-06-10T14:30:00"]) {
      expect(localCandidates(text)).toEqual([]);
      expect(() => resolveLocalTime(text)).toThrow("Horário inválido ou inexistente no fuso deste computador.");
    }
  });

  it("finds the repeated hour of the last daylight-saving end", () => {
    // 2019-02-17 00:00 -02:00 went back to 2019-02-16 23:00 -03:00.
    expect(localCandidates("2019-02-16T23:30")).toEqual([
      "2019-02-16T23:30:00-02:00",
      "2019-02-16T23:30:00-03:00",
    ]);
    expect(localCandidates("2018-11-04T00:30")).toEqual([]);
  });

  it("writes report timestamps and appointment spans with the short offset", () => {
    expect(formatCell("2026-03-10T17:30:05Z", "timestamp")).toBe("10/03/2026, 14:30:05 GMT-3");
    expect(appointmentSpan({ starts_at: "2026-03-10T17:30:05Z", ends_at: "2026-03-10T18:30:05Z" })).toBe(
      "10/03, 14:30 GMT-3 – 10/03, 15:30 GMT-3",
    );
  });
});
