// A typed value refused before anything is sent stands beside its field: the control is marked
// invalid, the sentence is shown next to it and the focus moves there, wherever the user was.
// Both go as soon as the user changes that field's value.
import { useCallback, useEffect, useId, useRef, useState } from "react";

/** A typed value refused on the page, naming the field it belongs to. */
export class FieldRefusal extends Error {
  constructor(
    readonly field: string,
    message: string,
  ) {
    super(message);
  }
}

/** Reads one field's typed text; a refusal while reading names the field. */
export function readField<T>(field: string, read: () => T): T {
  try {
    return read();
  } catch (failure) {
    if (failure instanceof FieldRefusal) throw failure;
    throw new FieldRefusal(field, failure instanceof Error ? failure.message : String(failure));
  }
}

export interface ControlMarks {
  "data-field": string;
  "aria-invalid"?: true;
  "aria-describedby"?: string;
  /** Set while the field is refused: a change of its value takes the mark and the sentence away. */
  onChangeCapture?: () => void;
}

export interface Refusal {
  /** Prefix of the ids of its sentences. */
  scope: string;
  /** The sentence refusing `field`, if it is the refused one. */
  messageOf: (field: string) => string | undefined;
  /** The attributes of the control of `field`: where focus goes, and its marks while refused. */
  control: (field: string) => ControlMarks;
  /** Shows a failure beside its field when it names one; answers whether it did. */
  take: (failure: unknown) => boolean;
  /** Marks `field` refused with `message`. */
  refuse: (field: string, message: string) => void;
  clear: () => void;
}

/** Where the sentence beside a control is found by the control's `aria-describedby`. */
export const refusalMessageId = (scope: string, field: string) => `${scope}-${field.replace(/[^\w-]/g, "_")}-refusal`;

/** One refused field at a time per form: the first one the check met. */
export function useRefusal(): Refusal {
  const scope = useId().replace(/:/g, "");
  const [refused, setRefused] = useState<{ field: string; message: string; at: number } | null>(null);

  // Every refusal, even of the field refused before, brings the field into view and focus; a
  // control disabled while its form is busy gets it once the form renders it enabled again.
  const focusPending = useRef(false);
  useEffect(() => {
    if (!focusPending.current || !refused) return;
    const control = document.querySelector<HTMLElement>(`[data-field="${CSS.escape(refused.field)}"]`);
    if (!control || control.matches(":disabled")) return;
    focusPending.current = false;
    control.scrollIntoView?.({ block: "center" });
    control.focus({ preventScroll: true });
  });

  const refuse = useCallback((field: string, message: string) => {
    focusPending.current = true;
    setRefused((last) => ({ field, message, at: (last?.at ?? 0) + 1 }));
  }, []);
  const take = useCallback(
    (failure: unknown) => {
      if (!(failure instanceof FieldRefusal)) return false;
      refuse(failure.field, failure.message);
      return true;
    },
    [refuse],
  );
  const clear = useCallback(() => setRefused(null), []);
  const changed = useCallback((field: string) => setRefused((last) => (last?.field === field ? null : last)), []);
  const messageOf = (field: string) => (refused?.field === field ? refused.message : undefined);
  const control = (field: string): ControlMarks =>
    refused?.field === field
      ? {
          "data-field": field,
          "aria-invalid": true,
          "aria-describedby": refusalMessageId(scope, field),
          onChangeCapture: () => changed(field),
        }
      : { "data-field": field };
  return { scope, messageOf, control, take, refuse, clear };
}

/** The sentence beside a refused control (nothing while the field is accepted). */
export function RefusalMessage({ refusal, field }: { refusal: Refusal; field: string }) {
  const message = refusal.messageOf(field);
  if (!message) return null;
  return (
    <p className="field-error" role="alert" id={refusalMessageId(refusal.scope, field)}>
      {message}
    </p>
  );
}
