// The page's local-time helpers against the cases the core is tested with
// (tests/fixtures/local_time_zones.json), so both sides read clock changes alike.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import sharedZones from "../../../tests/fixtures/local_time_zones.json";
import { localCandidates, localCivil, offsetText, periodRange } from "./dates";

describe.each(sharedZones)("$zone", ({ zone, candidates, day_starts, instants }) => {
  // Node reads TZ again whenever it is assigned.
  beforeAll(() => {
    vi.stubEnv("TZ", zone);
  });
  afterAll(() => {
    vi.unstubAllEnvs();
  });

  it("finds the same instants for each wall-clock time", () => {
    for (const [local, expected] of Object.entries(candidates)) {
      expect(localCandidates(local), local).toEqual(expected);
    }
  });

  it("starts each day at the same instant", () => {
    for (const [day, start] of Object.entries(day_starts)) {
      expect(periodRange(day).from, day).toBe(start);
    }
  });

  it("reads the same local date and offset of an instant", () => {
    for (const [instant, { date, offset }] of Object.entries(instants)) {
      expect(localCivil(instant), instant).toBe(date);
      expect(offsetText(instant), instant).toBe(offset);
    }
  });
});
