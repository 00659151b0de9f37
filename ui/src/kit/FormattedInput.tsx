// Dates, date-times and numbers typed the Brazilian way whatever the system's language: the
// browser's own date and number fields follow the system locale (mm/dd/yyyy, "1.5") and answer
// with English bubbles. The field keeps exactly what was typed; the screen receives the text it
// always handled (a civil date YYYY-MM-DD, a local date-time YYYY-MM-DDTHH:MM, a number's text)
// and its form's rules answer a value that is not valid, as they answer any other field.
import { useEffect, useRef, useState, type InputHTMLAttributes } from "react";
import { invalidDate, isCivilDate } from "../lib/dates";
import { typedNumber } from "../lib/decimal";

export type FormattedKind = "date" | "datetime" | "integer" | "decimal";

export interface FormattedInputProps
  extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type" | "min" | "max" | "step" | "maxLength"> {
  kind: FormattedKind;
  value: string;
  onChange: (value: string) => void;
  /**
   * A date no form rule judges (a list's period filter): the screen receives a day only once the
   * text names a real one ("" before), and the field itself says, once left, that it does not.
   */
  standalone?: boolean;
}

const brazilianDate = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/;
const isoDate = /^\d{4}-\d{2}-\d{2}$/;
const clock = /^(\d{1,2}):(\d{2})$/;

const pad2 = (text = "") => text.padStart(2, "0");

/** "14/12/2026" (or a pasted "2026-12-14") in the order of a stored day; other text as typed. */
function dateOrder(text: string): string {
  const brazilian = brazilianDate.exec(text);
  return brazilian ? `${brazilian[3]}-${pad2(brazilian[2])}-${pad2(brazilian[1])}` : text;
}

/** "14/12/2026 9:05" (or a pasted "2026-12-14T09:05") as "2026-12-14T09:05"; other text as typed. */
function dateTimeOrder(text: string): string {
  const [day = "", time = "", ...rest] = text.split(/[T ]+/);
  const date = dateOrder(day);
  const hours = clock.exec(time);
  if (!isoDate.test(date) || !hours || rest.length > 0) return text;
  return `${date}T${pad2(hours[1])}:${hours[2] ?? ""}`;
}

/** True when a value in stored order names a real day, or a real day and time of day. */
function isReal(kind: "date" | "datetime", value: string): boolean {
  if (kind === "date") return isCivilDate(value);
  const hours = clock.exec(value.slice(11));
  return value[10] === "T" && isCivilDate(value.slice(0, 10)) && hours !== null && Number(hours[1]) < 24 && Number(hours[2]) < 60;
}

/**
 * The value the screen receives for a typed text: a date or date-time put in stored order without
 * judging it, so the form's rules tell a day that does not exist from a text that is no date; a
 * number as typed. A standalone date is "" until the text names a real day.
 */
export function readFormatted(kind: FormattedKind, text: string, standalone = false): string {
  const trimmed = text.trim();
  switch (kind) {
    case "date":
    case "datetime": {
      const ordered = kind === "date" ? dateOrder(trimmed) : dateTimeOrder(trimmed);
      return standalone && !isReal(kind, ordered) ? "" : ordered;
    }
    case "integer":
    case "decimal":
      return trimmed;
  }
}

/** The text shown for a value: "14/12/2026", "14/12/2026 09:05", a number with its decimal comma. */
export function showFormatted(kind: FormattedKind, value: string): string {
  if (kind === "date" && isCivilDate(value)) return `${value.slice(8, 10)}/${value.slice(5, 7)}/${value.slice(0, 4)}`;
  if (kind === "datetime" && isReal(kind, value)) return `${showFormatted("date", value.slice(0, 10))} ${value.slice(11)}`;
  if (kind === "decimal") return value.replace(".", ",");
  return value;
}

/**
 * A number handed in as the screen keeps it (12.5, "" for none) that the typed text already means.
 * A typed "-0" comes back as "0" and a text that is no number as "NaN": both are the same value.
 */
function sameNumber(text: string, value: string): boolean {
  const typed = typedNumber(text);
  const held = value.trim() === "" ? null : Number(value);
  return typed === held || (Number.isNaN(typed) && Number.isNaN(held));
}

const placeholders: Record<FormattedKind, string | undefined> = {
  date: "dd/mm/aaaa",
  datetime: "dd/mm/aaaa hh:mm",
  integer: undefined,
  decimal: undefined,
};

export function FormattedInput({ kind, value, onChange, onBlur, placeholder, standalone = false, ...rest }: FormattedInputProps) {
  const [text, setText] = useState(() => showFormatted(kind, value));
  const [left, setLeft] = useState(false);
  // The value this field last gave the screen: a different one came from outside (a reset, a
  // loaded record) and replaces the text; the same one leaves the user's typing alone. A screen
  // that keeps a number as a number hands back 12.5 for "12,5": that is the same value too.
  const given = useRef(value);
  const numeric = kind === "integer" || kind === "decimal";
  useEffect(() => {
    if (value === given.current) return;
    given.current = value;
    setText((shown) => (numeric && sameNumber(shown, value) ? shown : showFormatted(kind, value)));
  }, [kind, value, numeric]);

  const refused = standalone && left && text.trim() !== "" && readFormatted(kind, text, true) === "";
  return (
    <>
      <input
        {...rest}
        type="text"
        inputMode={kind === "decimal" ? "decimal" : "numeric"}
        autoComplete="off"
        placeholder={placeholder ?? placeholders[kind]}
        aria-invalid={refused || rest["aria-invalid"] || undefined}
        value={text}
        onChange={(event) => {
          const typed = event.target.value;
          const read = readFormatted(kind, typed, standalone);
          setText(typed);
          setLeft(false);
          given.current = read;
          if (read !== value) onChange(read);
        }}
        onBlur={(event) => {
          setLeft(true);
          // A real day or time typed in short or stored form is written back the Brazilian way;
          // its value does not change, and anything else stays exactly as typed.
          if (!numeric) {
            const read = readFormatted(kind, text, true);
            if (read) setText(showFormatted(kind, read));
          }
          onBlur?.(event);
        }}
      />
      {refused ? (
        <p className="field-error" role="alert">
          {invalidDate}
        </p>
      ) : null}
    </>
  );
}
