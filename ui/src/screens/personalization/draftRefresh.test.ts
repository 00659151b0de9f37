import { afterEach, describe, expect, it } from "vitest";
import { baselineOf, readBaseline, refreshDraft, writeBaseline } from "./draftRefresh";
import { defaultSettings, type PersonalizationDraft } from "./records";

const savedThen = {
  workshop: { name: "Oficina Central", phone: "", email: "", address: "", logo: null },
  specialties: ["mechanical", "paint"],
};

// The draft as the wizard stored it: its own edits of the identity and of the specialties.
const stored: PersonalizationDraft = {
  workshop: { ...savedThen.workshop, phone: "(11) 4002-8922" },
  specialties: ["mechanical", "paint", "tires"],
  settings: { ...defaultSettings(), profile: "mechanical", highlights: ["paint", "tires"], favorite_ids: ["service-007"], home: "finance" },
};

const baseline = baselineOf(10, savedThen);
const renamed = { ...savedThen.workshop, name: "Auto Center Silva", logo: "data:image/png;base64,AAAA" };

describe("refreshing a resumed draft", () => {
  it.each([
    ["no note of the stored draft", null, 12, savedThen.workshop, ["paint"]],
    ["a version that has not moved", baseline, 10, renamed, ["paint"]],
    ["a note from another database", baseline, 3, renamed, ["paint"]],
    ["the same saved values after other saves", baseline, 11, savedThen.workshop, ["paint", "mechanical"]],
  ])("keeps the draft with %s", (_case, note, version, workshop, specialties) => {
    const result = refreshDraft(stored, { version }, { workshop, specialties }, note);
    expect(result).toEqual({ draft: stored, workshop: false, specialties: false });
  });

  it("takes an identity saved after the draft and keeps the rest of the draft", () => {
    const result = refreshDraft(stored, { version: 11 }, { workshop: renamed, specialties: savedThen.specialties }, baseline);
    expect(result.workshop).toBe(true);
    expect(result.specialties).toBe(false);
    expect(result.draft).toEqual({ ...stored, workshop: renamed });
  });

  it("takes specialties saved after the draft and drops highlights that left them", () => {
    const result = refreshDraft(stored, { version: 13 }, { workshop: savedThen.workshop, specialties: ["ac", "mechanical"] }, baseline);
    expect(result.workshop).toBe(false);
    expect(result.draft.workshop).toEqual(stored.workshop);
    expect(result.draft.specialties).toEqual(["ac", "mechanical"]);
    expect(result.draft.settings).toEqual({ ...stored.settings, highlights: [] });
  });

  it("takes both when both were saved later", () => {
    const result = refreshDraft(stored, { version: 14 }, { workshop: renamed, specialties: ["tires"] }, baseline);
    expect(result.draft).toEqual({
      workshop: renamed,
      specialties: ["tires"],
      settings: { ...stored.settings, highlights: ["tires"] },
    });
  });
});

describe("the note in local storage", () => {
  afterEach(() => window.localStorage.clear());

  it("is written, read back and cleared", () => {
    writeBaseline(baseline);
    expect(readBaseline()).toEqual(baseline);
    writeBaseline(null);
    expect(readBaseline()).toBeNull();
  });

  it("is ignored when unreadable", () => {
    window.localStorage.setItem("velno-vezivud:personalization-draft-baseline", "{não é JSON");
    expect(readBaseline()).toBeNull();
    window.localStorage.setItem("velno-vezivud:personalization-draft-baseline", JSON.stringify({ version: "10" }));
    expect(readBaseline()).toBeNull();
  });
});
