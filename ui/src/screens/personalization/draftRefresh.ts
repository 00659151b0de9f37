// Keeps a resumed draft from overwriting what "Minha oficina" saved after the draft was made.
//
// The draft carries its own copy of the workshop identity and of the specialties, and completing
// writes that copy over the saved ones. So whenever the wizard stores a draft it also notes, in
// the page's local storage, the personalization version it got back and a fingerprint of the
// saved identity and specialties as they were then. On resuming, a part whose saved value has
// changed since then (the version moved and the fingerprint differs) was saved later than the
// draft and replaces the draft's copy; every other part of the draft is kept. Without a note,
// or with one from another database, nothing can tell which side is newer and the draft wins.
import type { PersonalizationDraft, PersonalizationState, Workshop } from "./records";

export interface SavedParts {
  workshop: Workshop;
  specialties: readonly string[];
}

export interface DraftBaseline {
  version: number;
  workshop: string;
  specialties: string;
}

/** 53-bit string hash (cyrb53): a logo may be megabytes, the note must stay small. */
function hash(text: string): string {
  let h1 = 0xdeadbeef;
  let h2 = 0x41c6ce57;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    h1 = Math.imul(h1 ^ code, 2654435761);
    h2 = Math.imul(h2 ^ code, 1597334677);
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909);
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909);
  return (4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36);
}

export const workshopFingerprint = (workshop: Workshop) =>
  hash(JSON.stringify([workshop.name, workshop.phone, workshop.email, workshop.address, workshop.logo]));

export const specialtiesFingerprint = (codes: readonly string[]) => [...new Set(codes)].sort().join(",");

export function baselineOf(version: number, saved: SavedParts): DraftBaseline {
  return { version, workshop: workshopFingerprint(saved.workshop), specialties: specialtiesFingerprint(saved.specialties) };
}

export interface RefreshedDraft {
  draft: PersonalizationDraft;
  workshop: boolean;
  specialties: boolean;
}

/**
 * The stored draft with the parts saved elsewhere after it replaced by their saved values.
 * Highlights follow refreshed specialties, since a highlight must be one of them.
 */
export function refreshDraft(
  draft: PersonalizationDraft,
  state: Pick<PersonalizationState, "version">,
  saved: SavedParts,
  baseline: DraftBaseline | null,
): RefreshedDraft {
  const unchanged = { draft, workshop: false, specialties: false };
  if (!baseline || state.version <= baseline.version) return unchanged;
  const workshop = workshopFingerprint(saved.workshop) !== baseline.workshop;
  const specialties = specialtiesFingerprint(saved.specialties) !== baseline.specialties;
  if (!workshop && !specialties) return unchanged;
  let next = draft;
  if (workshop) next = { ...next, workshop: { ...saved.workshop } };
  if (specialties) {
    const codes = [...saved.specialties];
    next = {
      ...next,
      specialties: codes,
      settings: { ...next.settings, highlights: next.settings.highlights.filter((code) => codes.includes(code)) },
    };
  }
  return { draft: next, workshop, specialties };
}

const storageKey = "velno-vezivud:personalization-draft-baseline";

/** The note of the last stored draft; null when there is none or storage is unavailable. */
export function readBaseline(): DraftBaseline | null {
  try {
    const text = window.localStorage.getItem(storageKey);
    if (!text) return null;
    const value = JSON.parse(text) as Partial<DraftBaseline>;
    if (typeof value.version !== "number" || typeof value.workshop !== "string" || typeof value.specialties !== "string") return null;
    return { version: value.version, workshop: value.workshop, specialties: value.specialties };
  } catch {
    return null;
  }
}

/** Storage failures are ignored: without a note a resumed draft is simply kept as stored. */
export function writeBaseline(baseline: DraftBaseline | null): void {
  try {
    if (baseline) window.localStorage.setItem(storageKey, JSON.stringify(baseline));
    else window.localStorage.removeItem(storageKey);
  } catch {
    // Storage is a convenience here; the draft itself is safe in the database.
  }
}
