// Whether a form holds edits not yet saved: its values differ from the saved ones. An edit typed
// back to its saved value is no edit; an emptied field equals a field that was never filled.
import { useState } from "react";

type FormValue = string | number | boolean | null | undefined | readonly string[];

function comparable(value: FormValue): string | number | boolean {
  if (value === null || value === undefined) return "";
  if (Array.isArray(value)) return JSON.stringify(value);
  return value as string | number | boolean;
}

export function hasUnsavedEdits<T extends object>(saved: T, current: T): boolean {
  const before = saved as Readonly<Record<string, FormValue>>;
  const after = current as Readonly<Record<string, FormValue>>;
  const keys = new Set([...Object.keys(before), ...Object.keys(after)]);
  for (const key of keys) {
    if (comparable(before[key]) !== comparable(after[key])) return true;
  }
  return false;
}

/** Two choices of codes are the same set, whatever order they were ticked in. */
export function sameCodeSet(saved: readonly string[], current: readonly string[]): boolean {
  const chosen = new Set(current);
  return chosen.size === new Set(saved).size && saved.every((code) => chosen.has(code));
}

const comparableText = (value: unknown) => JSON.stringify(value, (_key, item: unknown) => (typeof item === "bigint" ? item.toString() : item));

/**
 * Whether a dialog's values were edited since it opened. `current` is the dialog's values while
 * it is open and null while it is closed; the values it first holds are the ones it opened with.
 */
export function useEditedSinceOpen(current: unknown): boolean {
  const [opened, setOpened] = useState<string | null>(null);
  const closed = current === null || current === undefined;
  if (closed !== (opened === null)) {
    setOpened(closed ? null : comparableText(current));
    return false;
  }
  return !closed && comparableText(current) !== opened;
}
