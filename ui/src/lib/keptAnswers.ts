// Whole lists the page already received, kept for the next view that asks for them. The window
// is the only writer of the data, so a kept list stays current until a command that may change
// data has been answered (or failed with its outcome open): then every kept list is dropped.
// One list is kept per command (the latest input), so memory stays bounded by the set below.

/** The whole-list reads worth keeping: large answers that several views read again; and the
 *  dashboard, whose figures show again at once while the overview reads them anew. */
const keptCommands: ReadonlySet<string> = new Set([
  "load_operations_dashboard",
  "list_inspections",
  "list_estimates",
  "list_service_orders",
  "list_approved_order_sources",
  "list_employees",
  "load_inventory",
  "load_finance",
]);

/** Commands that only read; any other command may change data. ("Minha oficina" asks for the
 *  maintenance status each time it opens.) */
const readOnly = (name: string) => /^(list|load|get|read)_/.test(name) || name === "set_edit_guard" || name === "maintenance_status";

interface Entry {
  key: string;
  answer: Promise<unknown>;
  /** Absent while the answer is still on its way. */
  arrived?: { value: unknown };
  /** While a fresh ask is on its way: the current answer it will replace. */
  meanwhile?: { value: unknown };
}

const kept = new Map<string, Entry>();
let generation = 0;

const keyOf = (input: unknown) => JSON.stringify(input ?? null);

/** The longest a fresh ask waits for the page to draw: a page may draw nothing for a while. */
export const drawWaitMs = 1000;

/**
 * Resolves once the page has drawn its next frame and begun the one after, which in the window
 * comes once that frame was handed on to the screen; at once in a hidden page, which draws nothing.
 */
function afterNextFrame(): Promise<void> {
  if (typeof document === "undefined" || document.hidden) return Promise.resolve();
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, drawWaitMs);
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        clearTimeout(timer);
        resolve();
      }),
    );
  });
}

function forgetAll() {
  generation += 1;
  kept.clear();
}

/** The kept answer of `name` for `input`, when one arrived and is still current. */
export function keptAnswer<T>(name: string, input?: unknown): T | undefined {
  const entry = kept.get(name);
  return entry?.key === keyOf(input) ? ((entry.arrived ?? entry.meanwhile)?.value as T | undefined) : undefined;
}

/**
 * Sends `name` through `send`, answering a kept list instead when one is current (or sharing
 * the call already on its way); `fresh` always asks again and keeps the new answer, sent once
 * the page has drawn when a kept one is on hand, which `send` is given: the page keeps it, rows
 * and all it worked out from them, when the new answer is the same. A command that may change
 * data drops every kept list once it is answered or fails.
 */
export function throughKept<T>(name: string, input: unknown, send: (held?: T) => Promise<T>, fresh = false): Promise<T> {
  if (!keptCommands.has(name)) {
    if (readOnly(name)) return send();
    return send().finally(forgetAll);
  }
  const key = keyOf(input);
  const current = kept.get(name);
  // A fresh ask shares a call already sent for the same input, which is just as fresh.
  if (current?.key === key && (!fresh || !current.arrived)) return current.answer as Promise<T>;
  const sentAt = generation;
  const shown = current?.key === key ? current.arrived : undefined;
  // A view opened again shows the kept answer while it asks afresh. In the window the new
  // answer's bytes, once they stream in, hold back the frame that shows it until their end
  // (seconds for a ten-year list, the last view left on screen meanwhile): the ask waits for it.
  // A list unchanged since is answered with the kept value itself (see `send`).
  const answer = shown ? afterNextFrame().then(() => send(shown.value as T)) : send();
  const entry: Entry = { key, answer, meanwhile: shown };
  kept.set(name, entry);
  answer.then(
    (value) => {
      // An answer that crossed a change may be older than the change: it is not kept.
      if (generation !== sentAt) return dropEntry(name, entry);
      entry.arrived = { value };
    },
    () => dropEntry(name, entry),
  );
  return answer;
}

function dropEntry(name: string, entry: Entry) {
  if (kept.get(name) === entry) kept.delete(name);
}

/** Forgets every kept list (tests; a page that starts over). */
export function forgetKeptAnswers(): void {
  forgetAll();
}
