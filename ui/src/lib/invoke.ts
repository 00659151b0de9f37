// The page's one way to the core: a named command with one arguments object, answered with a
// JSON value or refused with one Portuguese sentence.
//
// Host contract. Before the page's first script runs, the host puts a marker object on the
// page's global object as `window.__VELNO__`:
// - the desktop shell installs `{ send(name, body) }`, which posts the arguments' JSON text to
//   the core over the application's own scheme and answers the response;
// - the browser test host installs `{}` (no `send`); calls then go to the same origin as
//   `POST /ipc/<name>` with the arguments as the JSON body.
// Both answer alike: 200 carries the JSON value, 400 a JSON string with the refusal sentence,
// anything else is a failure whose outcome is unknown. The answer arrives as bytes and is
// parsed once, here, while it arrives; a big one in slices, so the page keeps drawing while it is read.
// Without the marker the page is a plain browser preview and `isDesktop()` is false.

import { toWireNumber } from "./decimal";
import { bytesDigest, digestOf, keepDigest } from "./answerDigest";
import { AnswerReader, sliceBytes } from "./parseAnswer";
import { pause } from "./pause";

export interface VelnoHost {
  send?: (name: string, body: string) => Promise<Response>;
  /** A traced desktop run: each answer's timings go to the console. */
  trace?: boolean;
}

declare global {
  interface Window {
    __VELNO__?: VelnoHost;
  }
}

export type CommandArgs = Record<string, unknown>;

/** The page's text for any failure that is not a sentence of the core. */
export const unexpectedFailure = "Não foi possível concluir a operação.";

/**
 * A call whose answer never arrived or could not be read. It is an error object, not a text,
 * so the caller treats the outcome as open (a change may have been applied).
 */
export class TransportError extends Error {
  constructor(readonly detail: string) {
    super(unexpectedFailure);
    this.name = "TransportError";
  }
}

export function isDesktop(): boolean {
  return typeof window !== "undefined" && window.__VELNO__ !== undefined && window.__VELNO__ !== null;
}

/** Copies `value` with BigInt integers as JSON numbers; the core's bounds all fit in 2^53. */
function toWire(value: unknown): unknown {
  if (typeof value === "bigint") return toWireNumber(value);
  if (Array.isArray(value)) {
    let copy: unknown[] | undefined;
    value.forEach((item, index) => {
      const wired = toWire(item);
      if (wired !== item) (copy ??= value.slice())[index] = wired;
    });
    return copy ?? value;
  }
  if (value !== null && typeof value === "object" && Object.getPrototypeOf(value) === Object.prototype) {
    let copy: Record<string, unknown> | undefined;
    for (const [key, item] of Object.entries(value)) {
      const wired = toWire(item);
      if (wired !== item) (copy ??= { ...(value as Record<string, unknown>) })[key] = wired;
    }
    return copy ?? value;
  }
  return value;
}

function post(name: string, body: string): Promise<Response> {
  const host = typeof window === "undefined" ? undefined : window.__VELNO__;
  if (host?.send) return host.send(name, body);
  return fetch(`/ipc/${encodeURIComponent(name)}`, {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body,
  });
}

/** Hands each piece of the response's body to `take` as it arrives. */
async function receive(response: Response, take: (bytes: Uint8Array) => Promise<void>) {
  // Only a big answer gains from being read while it arrives; a small one is taken whole, since a
  // body read as a stream is one the browser's developer tools can no longer show.
  const declared = Number(response.headers.get("Content-Length") ?? Number.NaN);
  if (!response.body || declared <= sliceBytes) return take(new Uint8Array(await response.arrayBuffer()));
  const reader = response.body.getReader();
  for (let read = await reader.read(); !read.done; read = await reader.read()) await take(read.value);
}

/** Reads the response's bytes into `reader` as they arrive; a failure of the transport is thrown as such. */
async function read(response: Response, reader: AnswerReader) {
  try {
    await receive(response, (bytes) => reader.push(bytes));
  } catch (failure) {
    throw new TransportError(String(failure));
  }
}

/**
 * The low-level primitive: hands the call to whichever host the page runs in. Given `held`, an
 * earlier answer of the same call that the page holds, an answer of the same bytes is answered
 * with `held` itself, unparsed.
 */
export async function invoke(name: string, args: CommandArgs, held?: unknown): Promise<unknown> {
  const body = JSON.stringify(toWire(args));
  const sent = performance.now();
  let response: Response;
  try {
    response = await post(name, body);
  } catch (failure) {
    throw new TransportError(String(failure));
  }
  const headed = performance.now();
  const reader = new AnswerReader();
  const heldDigest = digestOf(held);
  let digest: string | null = null;
  if (heldDigest !== undefined) {
    // Taken whole, and told by its digest before anything is parsed.
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await response.arrayBuffer());
    } catch (failure) {
      throw new TransportError(String(failure));
    }
    digest = await bytesDigest(bytes);
    if (response.status === 200 && digest === heldDigest) {
      const received = performance.now();
      if (window.__VELNO__?.trace) traceTimings(name, bytes.length, sent, headed, received, received);
      return held;
    }
    await reader.push(bytes);
  } else {
    // Parsed while its bytes arrive; what is left is parsed once the last one did.
    await read(response, reader);
  }
  const received = performance.now();
  let answer: unknown;
  try {
    answer = await reader.finish();
  } catch {
    throw new TransportError(`HTTP ${response.status} sem JSON legível`);
  }
  if (window.__VELNO__?.trace) traceTimings(name, reader.received, sent, headed, received, performance.now());
  if (response.status === 200) {
    // A big answer's digest, for telling the next read of it: worked out once the page has taken
    // the answer, unless it was already.
    if (digest !== null) keepDigest(answer, digest);
    else if (reader.received > sliceBytes) void pause().then(() => bytesDigest(reader.allBytes()).then((later) => keepDigest(answer, later)));
    return answer;
  }
  if (response.status === 400 && typeof answer === "string") throw answer;
  throw new TransportError(`HTTP ${response.status}`);
}

/** One console line per answer in a traced run, and a second once the next frame was drawn. */
function traceTimings(name: string, size: number, sent: number, headed: number, received: number, parsed: number) {
  const ms = (from: number, to: number) => Math.round(to - from);
  console.log(
    `velno-timing: ${name} ${size} bytes: answer began ${ms(sent, headed)} ms, ` +
      `bytes ${ms(headed, received)} ms, parse ${ms(received, parsed)} ms`,
  );
  requestAnimationFrame(() =>
    setTimeout(() => console.log(`velno-timing: ${name} drawn ${ms(parsed, performance.now())} ms after parse`)),
  );
}

/** Invokes a command by name; the promise carries the core's answer or refusal unchanged (`held` as for `invoke`). */
export function invokeCommand<T = unknown>(name: string, args: CommandArgs = {}, held?: T): Promise<T> {
  return invoke(name, args, held) as Promise<T>;
}
