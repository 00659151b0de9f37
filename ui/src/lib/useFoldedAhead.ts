// A list's search texts folded while the page is idle, a few milliseconds at a time, from the
// moment the list is shown: the first key typed in the search box then finds every row folded,
// where folding a ten-year list at that key would hold the page for a key's time several times.
import { useEffect } from "react";
import { inSlices, pause } from "./pause";

/** Rows folded between two looks at the clock. */
const rowsPerStep = 128;

/** Folds each row, a step every few rows. */
function* folding<Row>(rows: readonly Row[], fold: (row: Row) => unknown): Generator<void, void> {
  for (let at = 0; at < rows.length; at += 1) {
    fold(rows[at] as Row);
    if (at % rowsPerStep === rowsPerStep - 1) yield;
  }
}

/** `fold` over `rows` ahead of the search; `fold` must keep its identity while the rows stay. */
export function useFoldedAhead<Row>(rows: readonly Row[], fold: (row: Row) => unknown) {
  useEffect(() => {
    let stopped = false;
    // The list is drawn first.
    void pause().then(() => (stopped ? undefined : inSlices(folding(rows, fold), () => stopped)));
    return () => {
      stopped = true;
    };
  }, [rows, fold]);
}
