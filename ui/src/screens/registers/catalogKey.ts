// The vehicle catalogue's matching key, computed exactly as the core computes it, so the page
// finds an entry the core answered under whatever spelling the user typed.

const combiningMark = /\p{M}/u;
const alphanumeric = /[\p{Alphabetic}\p{N}]/u;

/**
 * Compatibility decomposition, combining marks dropped, each character lower-cased on its own
 * (one may become several), then only letters and digits kept: "Citroën" → "citroen",
 * "T-Cross" → "tcross", "***" → "".
 */
export function catalogKey(name: string): string {
  let key = "";
  for (const character of name.normalize("NFKD")) {
    if (combiningMark.test(character)) continue;
    for (const lower of character.toLowerCase()) {
      if (alphanumeric.test(lower)) key += lower;
    }
  }
  return key;
}
