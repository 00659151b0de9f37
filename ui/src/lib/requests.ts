// Request ids of change commands and the rule for resending a change whose outcome is open.

/** A new version-4 UUID in hyphenated lower case. */
export function newRequestId(): string {
  // getRandomValues works in every context the page runs in, secure or not.
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  bytes[6] = (bytes[6]! & 0x0f) | 0x40;
  bytes[8] = (bytes[8]! & 0x3f) | 0x80;
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
}

function canonical(value: unknown): string {
  return JSON.stringify(value, (_key, item: unknown) => {
    if (typeof item === "bigint") return item.toString();
    if (item !== null && typeof item === "object" && !Array.isArray(item)) {
      return Object.fromEntries(Object.entries(item).sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0)));
    }
    return item;
  });
}

/**
 * Sends one screen's change envelopes. A new action gets a new `request_id`. When an attempt
 * fails without a sentence (the answer was lost, the outcome is open) the envelope is kept, and
 * the next attempt of the same action resends it with the same id, so the core answers with the
 * current state instead of applying it twice. A sentence is the core's final word and drops it.
 */
export class ChangeSender<Envelope extends { request_id: string }, Answer = unknown> {
  private kept: { key: string; envelope: Envelope } | null = null;

  constructor(private readonly transmit: (envelope: Envelope) => Promise<Answer>) {}

  /** The envelope waiting to be resent, if an attempt's outcome is open. */
  get pending(): Envelope | null {
    return this.kept?.envelope ?? null;
  }

  async send(draft: Omit<Envelope, "request_id">): Promise<Answer> {
    const key = canonical(draft);
    if (this.kept?.key !== key) {
      this.kept = { key, envelope: { ...draft, request_id: newRequestId() } as Envelope };
    }
    const { envelope } = this.kept;
    try {
      const answer = await this.transmit(envelope);
      this.drop();
      return answer;
    } catch (failure) {
      if (typeof failure === "string") this.drop();
      throw failure;
    }
  }

  /** Forgets the kept envelope (the user abandoned the action). */
  drop(): void {
    this.kept = null;
  }
}
