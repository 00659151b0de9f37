// The global search as the screens that read from the core take it: the text once the keys
// paused, so typing a word sends one read instead of one per key.
import { useEffect, useState } from "react";

export const searchPause = 250;

/** `text` as it was when it last stayed unchanged for `searchPause` milliseconds. */
export function usePausedText(text: string): string {
  const [paused, setPaused] = useState(text);
  useEffect(() => {
    if (text === paused) return;
    const timer = window.setTimeout(() => setPaused(text), searchPause);
    return () => window.clearTimeout(timer);
  }, [text, paused]);
  return paused;
}
