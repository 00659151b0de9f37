// Whether a table's frame scrolls sideways: a list holds its rows' action at the frame's edge, with
// a shade over the columns passing under it, only then; over columns that all fit, the shade would
// stand over nothing.
import { useLayoutEffect, useState, type RefObject } from "react";

/**
 * True while `frame` is narrower than its content. Read again whenever the frame (a window
 * resized) or `content` (other tracks) changes size: a table wider than its frame takes its
 * columns' width, so any change of the overflow changes one of the two.
 */
export function useScrollsSideways(frame: RefObject<HTMLElement | null>, content: RefObject<HTMLElement | null>): boolean {
  const [sideways, setSideways] = useState(false);
  useLayoutEffect(() => {
    const box = frame.current;
    const inner = content.current;
    if (!box || !inner || typeof ResizeObserver === "undefined") return;
    // What the frame's mark changes is painted only: setting it changes no size observed.
    const observer = new ResizeObserver(() => setSideways(box.scrollWidth > box.clientWidth));
    observer.observe(box);
    observer.observe(inner);
    return () => observer.disconnect();
  }, [frame, content]);
  return sideways;
}
