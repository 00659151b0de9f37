// Pinned to the US Eastern zone, whose clock changes at 02:00 local time.
import { describe, expect, it, vi } from "vitest";
import { addDays, localCandidates, periodRange, resolveLocalTime, weekOf } from "./dates";

// Dates are read when the tests run, so setting the zone here still comes first.
vi.stubEnv("TZ", "America/New_York");

describe("local times around the clock changes", () => {
  it("offers both instants of the repeated hour, earliest first", () => {
    const candidates = ["2026-11-01T01:30:00-04:00", "2026-11-01T01:30:00-05:00"];
    expect(localCandidates("2026-11-01T01:30")).toEqual(candidates);
    expect(() => resolveLocalTime("2026-11-01T01:30")).toThrow(
      "Horário repetido por mudança de fuso. Escolha explicitamente o offset.",
    );
    expect(resolveLocalTime("2026-11-01T01:30", candidates[1])).toBe(candidates[1]);
    expect(() => resolveLocalTime("2026-11-01T01:30", "2026-11-01T01:30:00-03:00")).toThrow(
      "Horário repetido por mudança de fuso. Escolha explicitamente o offset.",
    );
  });

  it("has no instant for a skipped time", () => {
    expect(localCandidates("2026-03-08T02:30")).toEqual([]);
    expect(() => resolveLocalTime("2026-03-08T02:30")).toThrow(
      "Horário inválido ou inexistente no fuso deste computador.",
    );
  });

  it("keeps the times next to the changes unambiguous", () => {
    expect(resolveLocalTime("2026-03-08T01:59")).toBe("2026-03-08T01:59:00-05:00");
    expect(resolveLocalTime("2026-03-08T03:00")).toBe("2026-03-08T03:00:00-04:00");
    expect(resolveLocalTime("2026-11-01T02:00")).toBe("2026-11-01T02:00:00-05:00");
  });

  it("counts days of 23 and 25 hours as whole days", () => {
    expect(periodRange("2026-03-08")).toEqual({ from: "2026-03-08T05:00:00.000Z", until: "2026-03-09T04:00:00.000Z" });
    expect(periodRange("2026-11-01")).toEqual({ from: "2026-11-01T04:00:00.000Z", until: "2026-11-02T05:00:00.000Z" });
    expect(addDays("2026-03-07", 1)).toBe("2026-03-08");
    expect(addDays("2026-11-01", 1)).toBe("2026-11-02");
    expect(weekOf("2026-03-08")).toEqual([
      "2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08",
    ]);
  });
});
