// An answer's bytes as a JSON value. A big answer (a whole list of a ten-year workshop runs to
// tens of megabytes) is read in slices of about `sliceBytes`, with a pause between slices in
// which the page draws and answers the user: one JSON.parse of it would hold the page's main
// thread for seconds. The slices follow the structure every whole-list answer has: a top-level
// array is cut between its elements, a top-level object between its members, and a member whose
// value is an array between that array's elements. The value built is the one JSON.parse gives.

const utf8 = new TextDecoder();

/** Bytes per slice: short enough to keep each pause of the page well under a frame budget's tenfold. */
export const sliceBytes = 1 << 20;

// A message, unlike a timer, is not held back to 4 ms once pauses nest; the page still draws
// and takes input between two tasks.
const pause = () =>
  new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });

const [quote, backslash, comma, colon, openArray, closeArray, openObject, closeObject] = [
  0x22, 0x5c, 0x2c, 0x3a, 0x5b, 0x5d, 0x7b, 0x7d,
];

const isSpace = (byte: number) => byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;

const text = (bytes: Uint8Array, from: number, to: number) => utf8.decode(bytes.subarray(from, to));

/** A top-level member: its key's bytes, its value's bytes, and where an array value may be cut. */
interface Member {
  keyFrom: number;
  keyTo: number;
  valueFrom: number;
  valueTo: number;
  /** Commas between elements of an array value, about `slice` bytes apart; none: parse whole. */
  cuts: number[];
}

/** Where the text opened at `open` ends: the next quote not escaped; -1 when none. */
function closingQuote(bytes: Uint8Array, open: number) {
  for (let at = bytes.indexOf(quote, open + 1); at >= 0; at = bytes.indexOf(quote, at + 1)) {
    let backslashes = 0;
    while (bytes[at - 1 - backslashes] === backslash) backslashes += 1;
    if (backslashes % 2 === 0) return at;
  }
  return -1;
}

/**
 * Walks the bytes once, in slices, and finds the cuts of a top-level array or object; null when
 * the bytes are anything else or not well formed, which one JSON.parse then reads or refuses.
 */
async function plan(bytes: Uint8Array, slice: number) {
  const first = bytes.findIndex((byte) => !isSpace(byte));
  const kind = bytes[first];
  if (kind !== openArray && kind !== openObject) return null;
  const cuts: number[] = [];
  const members: Member[] = [];
  let member: Member | null = null;
  let separators = 0;
  let lastCut = first;
  let depth = 0;
  let end = -1;
  let arrayValue = false;
  for (let position = first, nextPause = first + slice * 4; position < bytes.length && end < 0; position += 1) {
    if (position >= nextPause) {
      nextPause += slice * 4;
      await pause();
    }
    const byte = bytes[position]!;
    const topMember = kind === openObject && depth === 1;
    if (topMember && member === null && byte === quote) {
      member = { keyFrom: position, keyTo: -1, valueFrom: -1, valueTo: -1, cuts: [] };
    } else if (topMember && member && member.keyTo < 0 && byte === colon) {
      member.keyTo = position;
    } else if (topMember && member && member.keyTo >= 0 && member.valueFrom < 0 && !isSpace(byte)) {
      member.valueFrom = position;
      arrayValue = byte === openArray;
      lastCut = position;
    }
    if (byte === quote) {
      position = closingQuote(bytes, position);
      if (position < 0) return null;
    } else if (byte === openArray || byte === openObject) {
      depth += 1;
    } else if (byte === closeArray || byte === closeObject) {
      depth -= 1;
      if (depth === 0) end = position;
    } else if (byte === comma) {
      if (kind === openArray && depth === 1) {
        if (position - lastCut >= slice) cuts.push((lastCut = position));
      } else if (kind === openObject && depth === 2 && arrayValue) {
        if (position - lastCut >= slice) member!.cuts.push((lastCut = position));
      } else if (topMember) {
        if (!member || member.valueFrom < 0) return null;
        member.valueTo = position;
        members.push(member);
        member = null;
        separators += 1;
      }
    }
  }
  if (end < 0 || bytes.subarray(end + 1).some((byte) => !isSpace(byte))) return null;
  if (member) {
    if (member.valueFrom < 0) return null;
    member.valueTo = end;
    members.push(member);
  }
  if (kind === openObject && separators !== Math.max(members.length - 1, 0)) return null;
  return { kind, first, end, cuts, members };
}

/** The elements of the array between `open` (its "[") and `close` (its "]"), cut at `cuts`. */
async function sliceArray(bytes: Uint8Array, open: number, close: number, cuts: readonly number[]) {
  const elements: unknown[] = [];
  let from = open + 1;
  for (const to of [...cuts, close]) {
    const group = text(bytes, from, to);
    // "[1,]" read as "[1" and "]" would pass: a cut is always followed by an element.
    if (group.trim() === "") throw new SyntaxError("Unexpected token ']' in JSON");
    const part = JSON.parse(`[${group}]`) as unknown[];
    for (const element of part) elements.push(element);
    from = to + 1;
    await pause();
  }
  return elements;
}

/** JSON.parse of the answer's bytes, a big answer in slices between which the page runs. */
export async function parseAnswer(buffer: ArrayBuffer, slice = sliceBytes): Promise<unknown> {
  const bytes = new Uint8Array(buffer);
  const cut = bytes.length > slice ? await plan(bytes, slice) : null;
  if (!cut || (cut.kind === openArray && cut.cuts.length === 0)) return JSON.parse(utf8.decode(bytes));
  if (cut.kind === openArray) return sliceArray(bytes, cut.first, cut.end, cut.cuts);
  const value: Record<string, unknown> = {};
  for (const member of cut.members) {
    const key = JSON.parse(text(bytes, member.keyFrom, member.keyTo)) as string;
    let to = member.valueTo;
    while (isSpace(bytes[to - 1]!)) to -= 1;
    const read =
      member.cuts.length === 0
        ? (JSON.parse(text(bytes, member.valueFrom, to)) as unknown)
        : await sliceArray(bytes, member.valueFrom, to - 1, member.cuts);
    // Defined, not assigned, as JSON.parse does: a key "__proto__" stays a plain member.
    Object.defineProperty(value, key, { value: read, enumerable: true, writable: true, configurable: true });
    await pause();
  }
  return value;
}
