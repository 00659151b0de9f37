// Long work done a slice at a time, a turn of the page's loop between two slices: the page draws
// and takes input meanwhile.

// A message, unlike a timer, is not held back to 4 ms once pauses nest. Each channel is held here
// until its message arrived: one that nothing references may be collected with the message still
// on its way, and the work waiting on it would never go on.
const pausing = new Set<MessageChannel>();

/** Resolves in a later task of the page, once what waited before it has run. */
export function pause(): Promise<void> {
  return new Promise<void>((resolve) => {
    const channel = new MessageChannel();
    pausing.add(channel);
    channel.port1.onmessage = () => {
      pausing.delete(channel);
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** Work between two pauses, well inside a frame. */
const sliceMs = 8;

/**
 * Runs `steps` to its end, pausing at a step once a slice's time is spent; answers what it
 * returns, or null once `stopped` says it is no longer wanted.
 */
export async function inSlices<Result>(steps: Iterator<unknown, Result>, stopped: () => boolean): Promise<Result | null> {
  let sliceStart = performance.now();
  for (;;) {
    const step = steps.next();
    if (step.done) return step.value;
    if (performance.now() - sliceStart > sliceMs) {
      await pause();
      if (stopped()) return null;
      sliceStart = performance.now();
    }
  }
}
