// An answer's bytes as a JSON value, read while they arrive. A big answer (a whole list of a
// ten-year workshop runs to tens of megabytes) is parsed in groups of about `sliceBytes` as its
// bytes come in, with a pause every `workMs` in which the page draws and answers the user: one
// JSON.parse of it would hold the page's main thread for seconds, and waiting for the last byte
// before starting would add the whole parse to the wait. The groups follow the structure every
// whole-list answer has: a top-level array is cut between its elements, a top-level object
// between its members, and a member whose value is an array between that array's elements.
// Most of an array of objects is not even followed byte by byte: from a cut, the group runs to
// the next "},{" about `sliceBytes` on, which JSON.parse accepts only when that comma is the
// array's own (a group ending inside a text or a nested value is left open, and one running
// past the array's end has bytes after its "]"); otherwise the bytes are followed from the cut.
// The value built is the one JSON.parse gives; anything else (a text, a number, bytes not well
// formed) is read by one JSON.parse of the whole once the last byte arrived, which then gives
// the value or refuses it.

import { pause } from "./pause";

const utf8 = new TextDecoder();

/** Bytes per group: short enough to keep each pause of the page well under a frame budget's tenfold. */
export const sliceBytes = 1 << 20;

/**
 * Work between two pauses. Each pause is a turn of the page's loop, where WebKit may also lay
 * out and draw: a pause per group made the workspace's 35 MB take longer to hold than a pause
 * per 30 ms of work, which still keeps every task of the page short.
 */
export const workMs = 30;

/** How many groups' length a "},{" is looked for past a cut before the array is followed instead. */
const leapReach = 4;

const [quote, backslash, comma, colon, openArray, closeArray, openObject, closeObject] = [
  0x22, 0x5c, 0x2c, 0x3a, 0x5b, 0x5d, 0x7b, 0x7d,
];

const isSpace = (byte: number) => byte === 0x20 || byte === 0x0a || byte === 0x0d || byte === 0x09;

/** Elements of an array between two cuts, to be appended to `into`; `parsed` when already read. */
interface Group {
  from: number;
  to: number;
  into: unknown[];
  parsed?: unknown[];
}

/** A member of the top-level object; `elements` when its array value was read in groups. */
interface Member {
  keyFrom: number;
  keyTo: number;
  valueFrom: number;
  valueTo: number;
  elements: unknown[] | null;
}

/** The member being read: `closedAt` is where its array value's "]" was. */
interface OpenMember extends Member {
  arrayValue: boolean;
  closedAt: number;
}

/**
 * Takes an answer's bytes as they arrive (`push`) and gives its value once the last arrived
 * (`finish`). `push` never fails: bytes that are not well formed are refused by `finish`.
 */
export class AnswerReader {
  private readonly chunks: Uint8Array[] = [];
  private readonly offsets: number[] = [];
  private size = 0;
  private readonly steps: (Group | Member)[] = [];
  private stepsDone = 0;
  // Not read in groups: one JSON.parse of the whole says what the bytes are.
  private whole = false;
  // Where the scan is.
  private kind = 0;
  private depth = 0;
  private inText = false;
  private escaped = false;
  private end = -1;
  private lastCut = -1;
  private cuts = 0;
  private lastSeen = -1;
  private nextEscape = -1; // in the piece being scanned
  private scanned = 0; // the next byte to follow
  // At a cut of an array read in groups: the next group may be tried up to a "},{" (see above).
  private leap = false;
  private leapFrom = 0; // where the next "{" is looked for
  private leapRefused = false; // a try failed in this array: it is followed to its end
  private finishing = false; // every byte is in
  private lastPause = performance.now();
  private member: OpenMember | null = null;
  private members = 0;
  private separators = 0;
  // What was built.
  private readonly elements: unknown[] = [];
  private readonly object: Record<string, unknown> = {};

  constructor(
    private readonly slice = sliceBytes,
    private readonly work = workMs,
  ) {}

  /** How many bytes were pushed. */
  get received() {
    return this.size;
  }

  /** Reads `bytes` (kept, not copied: the caller must not change them) as far as they go. */
  async push(bytes: Uint8Array) {
    for (let from = 0; from < bytes.length; from += this.slice) {
      const piece = bytes.subarray(from, from + this.slice);
      this.chunks.push(piece);
      this.offsets.push(this.size);
      this.size += piece.length;
      this.advance();
      // A small answer is parsed whole at the end; a big one as its groups complete.
      if (this.size > this.slice) await this.parseReady();
      await this.breathe();
    }
  }

  /** Every byte pushed, in one piece. */
  allBytes(): Uint8Array {
    return this.bytes(0, this.size);
  }

  /** The value JSON.parse gives for every byte pushed; throws its SyntaxError when it refuses. */
  async finish(): Promise<unknown> {
    // No more bytes will come to close a group: what is left is followed byte by byte.
    this.finishing = true;
    this.advance();
    if (this.end < 0) this.whole = true;
    if (!this.whole && this.kind === openArray && this.cuts > 0) this.steps.push(this.group(this.end, this.elements));
    if (this.size > this.slice) await this.parseReady();
    const cut = this.kind === openObject || this.cuts > 0;
    if (this.whole || !cut || this.size <= this.slice) return JSON.parse(utf8.decode(this.bytes(0, this.size)));
    return this.kind === openArray ? this.elements : this.object;
  }

  private group(to: number, into: unknown[], parsed?: unknown[]): Group {
    const group = { from: this.lastCut + 1, to, into, parsed };
    this.lastCut = to;
    return group;
  }

  /** Parses the groups and members whose bytes are all in, pausing between them. */
  private async parseReady() {
    while (this.stepsDone < this.steps.length && !this.whole) {
      const step = this.steps[this.stepsDone]!;
      this.stepsDone += 1;
      try {
        if ("into" in step) this.parseGroup(step);
        else this.parseMember(step);
      } catch {
        this.whole = true;
      }
      await this.breathe();
    }
  }

  /** Lets the page run once the work since it last did is worth a pause (each costs a turn of its loop). */
  private async breathe() {
    if (performance.now() - this.lastPause < this.work) return;
    await pause();
    this.lastPause = performance.now();
  }

  private parseGroup({ from, to, into, parsed }: Group) {
    for (const element of parsed ?? this.elementsBetween(from, to)) into.push(element);
  }

  private elementsBetween(from: number, to: number) {
    const text = utf8.decode(this.bytes(from, to));
    // "[1,]" read as "[1" and "]" would pass: a cut is always followed by an element.
    if (text.trim() === "") throw new SyntaxError("Unexpected token ']' in JSON");
    return JSON.parse(`[${text}]`) as unknown[];
  }

  private parseMember({ keyFrom, keyTo, valueFrom, valueTo, elements }: Member) {
    const key = JSON.parse(utf8.decode(this.bytes(keyFrom, keyTo))) as string;
    const value = elements ?? (JSON.parse(utf8.decode(this.bytes(valueFrom, valueTo))) as unknown);
    // Defined, not assigned, as JSON.parse does: a key "__proto__" stays a plain member.
    Object.defineProperty(this.object, key, { value, enumerable: true, writable: true, configurable: true });
  }

  /** The piece holding the byte at `position`. */
  private pieceAt(position: number) {
    let low = 0;
    let high = this.offsets.length - 1;
    while (low < high) {
      const middle = (low + high + 1) >> 1;
      if (this.offsets[middle]! <= position) low = middle;
      else high = middle - 1;
    }
    return low;
  }

  private byteAt(position: number) {
    const index = this.pieceAt(position);
    return this.chunks[index]![position - this.offsets[index]!];
  }

  /** The bytes from `from` to `to`, copied only when they span pieces. */
  private bytes(from: number, to: number) {
    const low = this.pieceAt(from);
    const first = this.chunks[low];
    if (!first) return new Uint8Array(0);
    const start = from - this.offsets[low]!;
    if (start + (to - from) <= first.length) return first.subarray(start, start + (to - from));
    const copy = new Uint8Array(to - from);
    for (let index = low, begin = start, at = 0; at < copy.length; index += 1, begin = 0) {
      const part = this.chunks[index]!.subarray(begin, begin + copy.length - at);
      copy.set(part, at);
      at += part.length;
    }
    return copy;
  }

  /** Follows the bytes received so far, leaping where it may. */
  private advance() {
    while (!this.whole && this.scanned < this.size) {
      if (this.leap) {
        if (!this.tryLeap()) return;
        continue;
      }
      const index = this.pieceAt(this.scanned);
      this.scanned = this.scan(this.chunks[index]!, this.offsets[index]!, this.scanned - this.offsets[index]!);
    }
  }

  /**
   * From the cut at `lastCut`, parses the group up to the next "},{" past a slice's length; false
   * when none has arrived yet (and more may). A group JSON.parse refuses leaves the array to be followed.
   */
  private tryLeap() {
    const from = Math.max(this.leapFrom, this.lastCut + this.slice + 2);
    for (let index = this.pieceAt(from), at = from - this.offsets[index]!; index < this.chunks.length; index += 1, at = 0) {
      const piece = this.chunks[index]!;
      const offset = this.offsets[index]!;
      for (let open = piece.indexOf(openObject, at); open >= 0; open = piece.indexOf(openObject, open + 1)) {
        const position = offset + open;
        if (this.byteAt(position - 1) !== comma || this.byteAt(position - 2) !== closeObject) continue;
        this.leapFrom = position + 1;
        const into = this.member?.elements ?? this.elements;
        let parsed: unknown[];
        try {
          parsed = this.elementsBetween(this.lastCut + 1, position - 1);
        } catch {
          this.leap = false;
          this.leapRefused = true;
          return true;
        }
        this.steps.push(this.group(position - 1, into, parsed));
        this.cuts += 1;
        this.scanned = position;
        this.lastSeen = position - 1;
        return true;
      }
    }
    this.leapFrom = Math.max(from, this.size);
    // Elements that are not objects, or far longer than a group, have no "},{" near: followed.
    if (this.finishing || this.size - this.lastCut > leapReach * this.slice) {
      this.leap = false;
      this.leapRefused = true;
    }
    return !this.leap;
  }

  /** Follows the structure through `piece` (whose first byte is at `offset`) from `start`; where it stopped. */
  private scan(piece: Uint8Array, offset: number, start: number) {
    this.nextEscape = -1;
    for (let index = start; index < piece.length && !this.whole; index += 1) {
      if (this.inText) {
        index = this.textEnd(piece, index);
        if (index >= piece.length) break;
        this.inText = false;
        this.lastSeen = offset + index;
        continue;
      }
      const byte = piece[index]!;
      if (isSpace(byte)) continue;
      this.step(byte, offset + index);
      this.lastSeen = offset + index;
      if (this.leap) return offset + index + 1;
    }
    return offset + piece.length;
  }

  /** Where the text being read ends in `piece` from `index` on (its closing quote), or past the piece. */
  private textEnd(piece: Uint8Array, index: number) {
    let at = index;
    if (this.escaped) {
      this.escaped = false;
      at += 1;
    }
    for (;;) {
      const closing = piece.indexOf(quote, at);
      // Most texts hold no escape: the next one is looked for again only once passed.
      if (this.nextEscape < at) {
        const escape = piece.indexOf(backslash, at);
        this.nextEscape = escape < 0 ? piece.length : escape;
      }
      if (closing >= 0 && closing < this.nextEscape) return closing;
      if (this.nextEscape >= piece.length) return piece.length;
      if (this.nextEscape + 1 >= piece.length) {
        this.escaped = true;
        return piece.length;
      }
      at = this.nextEscape + 2;
    }
  }

  private step(byte: number, position: number) {
    if (this.end >= 0) {
      this.whole = true;
      return;
    }
    if (this.kind === 0) {
      this.kind = byte;
      this.lastCut = position;
      this.leap = byte === openArray;
      if (byte !== openArray && byte !== openObject) this.whole = true;
    } else if (this.kind === openObject && this.depth === 1 && !this.memberByte(byte, position)) {
      this.whole = true;
      return;
    }
    if (byte === quote) {
      this.inText = true;
    } else if (byte === openArray || byte === openObject) {
      this.depth += 1;
    } else if (byte === closeArray || byte === closeObject) {
      this.depth -= 1;
      // A group holds no closing bracket of its own array: its kind is checked here.
      const closes = this.depth === 0 ? this.kind + 2 : this.depth === 1 && this.member?.arrayValue ? closeArray : byte;
      if (byte !== closes) this.whole = true;
      if (this.depth === 1 && this.member?.arrayValue) this.member.closedAt = position;
      if (this.depth === 0) {
        this.end = position;
        if (this.kind === openObject) this.endObject(position);
      }
    } else if (byte === comma) {
      this.atComma(position);
    }
  }

  /** Follows a byte of the top-level object between members; false when it cannot be there. */
  private memberByte(byte: number, position: number) {
    const member = this.member;
    if (member === null) {
      if (byte === quote) {
        this.member = { keyFrom: position, keyTo: -1, valueFrom: -1, valueTo: -1, elements: null, arrayValue: false, closedAt: -1 };
      }
      return byte === quote || byte === closeObject;
    }
    if (member.keyTo < 0) {
      member.keyTo = position;
      return byte === colon;
    }
    if (member.valueFrom < 0) {
      member.valueFrom = position;
      member.arrayValue = byte === openArray;
      if (member.arrayValue) member.elements = [];
      this.lastCut = position;
      this.leap = member.arrayValue;
      this.leapRefused = false;
    }
    return true;
  }

  private atComma(position: number) {
    const member = this.member;
    if (this.kind === openArray && this.depth === 1) {
      if (position - this.lastCut >= this.slice) {
        this.steps.push(this.group(position, this.elements));
        this.cuts += 1;
        this.leap = !this.leapRefused;
      }
    } else if (this.kind === openObject && this.depth === 2 && member?.arrayValue) {
      if (position - this.lastCut >= this.slice) {
        this.steps.push(this.group(position, member.elements!));
        this.cuts += 1;
        this.leap = !this.leapRefused;
      }
    } else if (this.kind === openObject && this.depth === 1) {
      this.separators += 1;
      this.endMember(position);
    }
  }

  private endObject(position: number) {
    if (this.member) this.endMember(position);
    if (this.separators !== Math.max(this.members - 1, 0)) this.whole = true;
  }

  /** The member being read ends at `position` (its comma or the object's "}"). */
  private endMember(position: number) {
    const member = this.member;
    this.member = null;
    if (!member || member.valueFrom < 0) {
      this.whole = true;
      return;
    }
    member.valueTo = position;
    this.members += 1;
    if (member.elements && this.lastCut > member.valueFrom) {
      // Read in groups: the last group ends at the array's "]", the value's last byte.
      if (member.closedAt !== this.lastSeen) this.whole = true;
      else this.steps.push(this.group(member.closedAt, member.elements));
    } else {
      member.elements = null;
    }
    const { keyFrom, keyTo, valueFrom, valueTo, elements } = member;
    this.steps.push({ keyFrom, keyTo, valueFrom, valueTo, elements });
  }
}

/** JSON.parse of bytes already received, a big answer in groups between which the page runs. */
export async function parseAnswer(buffer: ArrayBuffer, slice = sliceBytes, work = workMs): Promise<unknown> {
  const reader = new AnswerReader(slice, work);
  await reader.push(new Uint8Array(buffer));
  return reader.finish();
}
