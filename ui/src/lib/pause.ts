// A turn of the page's loop for long work done a slice at a time: the page draws and takes input
// between two slices.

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
