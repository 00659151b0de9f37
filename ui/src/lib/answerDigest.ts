// The digest of each big answer's bytes (a whole list of a ten-year workshop). A list read again
// unchanged is told equal to the one the page holds by its bytes alone, before they are parsed:
// the page keeps the rows it holds, and all it worked out from them, instead of parsing tens of
// megabytes into equal copies of each.

const digests = new WeakMap<object, string>();

/** The SHA-256 of `bytes`, in hex; null where the page has no digest (outside a secure context). */
export async function bytesDigest(bytes: Uint8Array): Promise<string | null> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) return null;
  try {
    const hash = new Uint8Array(await subtle.digest("SHA-256", bytes as Uint8Array<ArrayBuffer>));
    return Array.from(hash, (byte) => byte.toString(16).padStart(2, "0")).join("");
  } catch {
    // Without its digest an answer is only ever taken as new.
    return null;
  }
}

/** The digest of the bytes `answer` was parsed from, when it was kept. */
export function digestOf(answer: unknown): string | undefined {
  return typeof answer === "object" && answer !== null ? digests.get(answer) : undefined;
}

export function keepDigest(answer: unknown, digest: string | null) {
  if (digest !== null && typeof answer === "object" && answer !== null) digests.set(answer, digest);
}
