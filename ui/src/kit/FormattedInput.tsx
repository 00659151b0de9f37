// Dates, date-times and numbers typed the Brazilian way whatever the system's language: the
// browser's own date and number fields follow the system locale (mm/dd/yyyy, "1.5") and answer
// with English bubbles. The value in and out stays the text the screens always handled: a civil
// date YYYY-MM-DD, a local date-time YYYY-MM-DDTHH:MM ("" while the text is not a real one), or
// the digits of a number (a decimal with ",").
import { useEffect, useRef, useState, type InputHTMLAttributes } from "react";
import { invalidDate, isCivilDate } from "../lib/dates";

export type FormattedKind = "date" | "datetime" | "integer" | "decimal";

export interface FormattedInputProps
  extends Omit<InputHTMLAttributes<HTMLInputElement>, "value" | "onChange" | "type" | "min" | "max" | "step"> {
  kind: FormattedKind;
  value: string;
  onChange: (value: string) => void;
}

const brazilianDate = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/;
const isoDate = /^(\d{4})-(\d{2})-(\d{2})$/;
const clock = /^(\d{1,2}):(\d{2})$/;

const pad2 = (text = "") => text.padStart(2, "0");

/** "14/12/2026" or "2026-12-14" (a pasted stored value) as "2026-12-14"; "" when not a real day. */
function readDate(text: string): string {
  const brazilian = brazilianDate.exec(text);
  const iso = brazilian ? `${brazilian[3]}-${pad2(brazilian[2])}-${pad2(brazilian[1])}` : isoDate.test(text) ? text : "";
  return isCivilDate(iso) ? iso : "";
}

/** "14/12/2026 09:05", "2026-12-14T09:05" or "2026-12-14 09:05" as "2026-12-14T09:05"; else "". */
function readDateTime(text: string): string {
  const [day, time, ...rest] = text.split(/[T ]+/);
  const date = readDate(day ?? "");
  const hours = clock.exec(time ?? "");
  if (!date || !hours || rest.length > 0 || Number(hours[1]) > 23 || Number(hours[2]) > 59) return "";
  return `${date}T${pad2(hours[1])}:${hours[2] ?? ""}`;
}

/** The value the screen receives for a typed text. */
export function readFormatted(kind: FormattedKind, text: string): string {
  const trimmed = text.trim();
  switch (kind) {
    case "date":
      return readDate(trimmed);
    case "datetime":
      return readDateTime(trimmed);
    case "integer":
      return trimmed.replace(/\D/g, "");
    case "decimal": {
      // One decimal comma; a typed point is read as the comma.
      const [whole = "", ...fraction] = trimmed.replace(/\./g, ",").replace(/[^\d,]/g, "").split(",");
      return fraction.length ? `${whole},${fraction.join("")}` : whole;
    }
  }
}

/** The text shown for a value: "14/12/2026", "14/12/2026 09:05", or the value itself. */
export function showFormatted(kind: FormattedKind, value: string): string {
  if (kind === "date" && isCivilDate(value)) return `${value.slice(8, 10)}/${value.slice(5, 7)}/${value.slice(0, 4)}`;
  if (kind === "datetime" && readDateTime(value) === value && value !== "") {
    return `${showFormatted("date", value.slice(0, 10))} ${value.slice(11)}`;
  }
  if (kind === "decimal") return value.replace(".", ",");
  return value;
}

const placeholders: Record<FormattedKind, string | undefined> = {
  date: "dd/mm/aaaa",
  datetime: "dd/mm/aaaa hh:mm",
  integer: undefined,
  decimal: undefined,
};

const lengths: Record<FormattedKind, number | undefined> = { date: 10, datetime: 16, integer: undefined, decimal: undefined };

export function FormattedInput({ kind, value, onChange, onBlur, placeholder, maxLength, ...rest }: FormattedInputProps) {
  const [text, setText] = useState(() => showFormatted(kind, value));
  const [left, setLeft] = useState(false);
  // The value this field last gave the screen: a different one came from outside (a reset, a
  // loaded record) and replaces the text; the same one leaves the user's typing alone.
  const given = useRef(value);
  useEffect(() => {
    if (value === given.current) return;
    given.current = value;
    setText(showFormatted(kind, value));
  }, [kind, value]);

  const dated = kind === "date" || kind === "datetime";
  const refused = dated && left && text.trim() !== "" && readFormatted(kind, text) === "";
  return (
    <>
      <input
        {...rest}
        type="text"
        inputMode={kind === "decimal" ? "decimal" : "numeric"}
        autoComplete="off"
        placeholder={placeholder ?? placeholders[kind]}
        maxLength={maxLength ?? lengths[kind]}
        aria-invalid={refused || rest["aria-invalid"] || undefined}
        value={text}
        onChange={(event) => {
          const typed = event.target.value;
          const read = readFormatted(kind, typed);
          setText(dated ? typed : read);
          setLeft(false);
          given.current = read;
          if (read !== value) onChange(read);
        }}
        onBlur={(event) => {
          setLeft(true);
          const read = readFormatted(kind, text);
          if (read) setText(showFormatted(kind, read));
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
