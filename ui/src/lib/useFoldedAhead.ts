// A list's search texts folded while the page is idle, a few milliseconds at a time, from the
// moment the list is shown: the first key typed in the search box then finds every row folded,
// where folding a ten-year list at that key would hold the page for a key's time several times.
import { useEffect } from "react";
import { pause } from "./pause";

/** Work between two pauses, well inside a frame. */
const sliceMs = 8;
/** Rows folded between two looks at the clock. */
const rowsPerLook = 128;

/** Folds every row ahead by `fold`, which keeps what it folds (foldedOnce); stops with the list. */
export async function foldAhead<Row>(rows: readonly Row[], fold: (row: Row) => unknown, stopped: () => boolean) {
  let sliceStart = performance.now();
  for (let at = 0; at < rows.length; at += 1) {
    fold(rows[at] as Row);
    if (at % rowsPerLook === rowsPerLook - 1 && performance.now() - sliceStart > sliceMs) {
      await pause();
      if (stopped()) return;
      sliceStart = performance.now();
    }
  }
}

/** `fold` over `rows` ahead of the search; `fold` must keep its identity while the rows stay. */
export function useFoldedAhead<Row>(rows: readonly Row[], fold: (row: Row) => unknown) {
  useEffect(() => {
    let stopped = false;
    // The list is drawn first.
    void pause().then(() => (stopped ? undefined : foldAhead(rows, fold, () => stopped)));
    return () => {
      stopped = true;
    };
  }, [rows, fold]);
}
