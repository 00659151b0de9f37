// Civil dates (YYYY-MM-DD) and local date-times of the machine's time zone. "Local" always
// means the zone the page runs in; instants are sent to the core with an explicit offset.
import { z } from "zod";

export const invalidDate = "Informe uma data válida.";

const civilPattern = /^(\d{4})-(\d{2})-(\d{2})$/;
const localInputPattern = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/;

const pad2 = (n: number) => String(n).padStart(2, "0");
const pad4 = (n: number) => String(n).padStart(4, "0");

/** True for exactly ten characters naming a real calendar day (2024-02-29 yes, 2025-02-29 no). */
export function isCivilDate(text: string): boolean {
  const match = civilPattern.exec(text);
  if (!match) return false;
  // Read as 12:00 UTC of that day; a day that does not exist rolls over and prints differently.
  const day = new Date(0);
  day.setUTCFullYear(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  day.setUTCHours(12, 0, 0, 0);
  const back = `${pad4(day.getUTCFullYear())}-${pad2(day.getUTCMonth() + 1)}-${pad2(day.getUTCDate())}`;
  return back === text;
}

/** The validation rule of a civil date, for form schemas. */
export const civilDate = z.string().refine(isCivilDate, { error: invalidDate });

function parts(text: string): [number, number, number] {
  if (!isCivilDate(text)) throw new Error(invalidDate);
  const match = civilPattern.exec(text)!;
  return [Number(match[1]), Number(match[2]), Number(match[3])];
}

/** A local wall-clock time as an instant; JavaScript resolves gaps forward and repeats to the earlier. */
function localInstant(year: number, month: number, day: number, hour = 0, minute = 0): Date {
  const date = new Date(2000, 0, 1, hour, minute, 0, 0);
  date.setFullYear(year, month - 1, day);
  date.setHours(hour, minute, 0, 0);
  return date;
}

function toInstant(value: Date | string | number): Date {
  return value instanceof Date ? value : new Date(value);
}

/** The local civil date of an instant (now by default). */
export function localCivil(value: Date | string | number = new Date()): string {
  const date = toInstant(value);
  return `${pad4(date.getFullYear())}-${pad2(date.getMonth() + 1)}-${pad2(date.getDate())}`;
}

export function todayCivil(): string {
  return localCivil(new Date());
}

/** The local YYYY-MM-DDTHH:MM of an instant, the value of a date-time field. */
export function localDateTimeInput(value: Date | string | number): string {
  const date = toInstant(value);
  return `${localCivil(date)}T${pad2(date.getHours())}:${pad2(date.getMinutes())}`;
}

export function nowLocalInput(): string {
  return localDateTimeInput(new Date());
}

/** Adds calendar days, working from local noon so a clock change never moves the result a day. */
export function addDays(date: string, days: number): string {
  const [year, month, day] = parts(date);
  const noon = localInstant(year, month, day, 12);
  noon.setDate(noon.getDate() + days);
  return localCivil(noon);
}

/** The seven civil dates of the date's week, Monday first. */
export function weekOf(date: string): string[] {
  const [year, month, day] = parts(date);
  const weekday = localInstant(year, month, day, 12).getDay();
  const monday = addDays(date, -((weekday + 6) % 7));
  return Array.from({ length: 7 }, (_, index) => addDays(monday, index));
}

/** Half-open instants [start of `from`, start of the day after `until`) of whole local days, as UTC text. */
export function periodRange(from: string, until: string = from): { from: string; until: string } {
  const [fy, fm, fd] = parts(from);
  const [uy, um, ud] = parts(until);
  if (until < from) throw new Error("Fim do período deve ser posterior ou igual ao início.");
  // A midnight skipped by a clock change resolves forward: the first instant of that day.
  return {
    from: localInstant(fy, fm, fd).toISOString(),
    until: localInstant(uy, um, ud + 1).toISOString(),
  };
}

/** The local zone's offset at an instant as +HH:MM or -HH:MM, east of UTC positive. */
export function offsetText(value: Date | string | number): string {
  const east = -toInstant(value).getTimezoneOffset();
  const sign = east < 0 ? "-" : "+";
  const minutes = Math.abs(east);
  return `${sign}${pad2(Math.floor(minutes / 60))}:${pad2(minutes % 60)}`;
}

/**
 * The instants with offset that a local YYYY-MM-DDTHH:MM can mean, earliest first: none for a
 * time skipped by a forward clock change, two for one repeated by a backward change.
 */
export function localCandidates(text: string): string[] {
  const match = localInputPattern.exec(text);
  if (!match) return [];
  const [year, month, day, hour, minute] = match.slice(1).map(Number) as [number, number, number, number, number];
  if (!isCivilDate(text.slice(0, 10)) || hour > 23 || minute > 59) return [];
  const guess = localInstant(year, month, day, hour, minute).getTime();
  const found: string[] = [];
  for (let shift = -180; shift <= 180; shift += 15) {
    const instant = new Date(guess + shift * 60_000);
    if (localDateTimeInput(instant) !== text) continue;
    const candidate = `${text}:00${offsetText(instant)}`;
    if (!found.includes(candidate)) found.push(candidate);
  }
  return found;
}

export const ambiguousLocalTime = "Horário repetido por mudança de fuso. Escolha explicitamente o offset.";
export const missingLocalTime = "Horário inválido ou inexistente no fuso deste computador.";

/** One instant with offset for a local time; asks for `chosen` when a clock change repeats it. */
export function resolveLocalTime(text: string, chosen = ""): string {
  const candidates = localCandidates(text);
  if (candidates.length === 0) throw new Error(missingLocalTime);
  if (candidates.length === 1) return candidates[0]!;
  if (candidates.includes(chosen)) return chosen;
  throw new Error(ambiguousLocalTime);
}

const spanFormat = () =>
  new Intl.DateTimeFormat("pt-BR", {
    day: "2-digit",
    month: "2-digit",
    hour: "2-digit",
    minute: "2-digit",
    timeZoneName: "shortOffset",
  });

/** "10/03, 14:30 GMT-3 – 10/03, 15:30 GMT-3" for an appointment's window. */
export function appointmentSpan(record: { starts_at: string; ends_at: string }): string {
  const format = spanFormat();
  return `${format.format(new Date(record.starts_at))} – ${format.format(new Date(record.ends_at))}`;
}

const timestampFields: Intl.DateTimeFormatOptions = {
  day: "2-digit",
  month: "2-digit",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
  second: "2-digit",
};

function writeInstant(text: string, options: Intl.DateTimeFormatOptions): string {
  const date = new Date(text);
  return Number.isNaN(date.getTime()) ? text : new Intl.DateTimeFormat("pt-BR", options).format(date);
}

/** An instant as local date and time: "10/03/2026, 14:30:05"; an unreadable text comes back unchanged. */
export function formatTimestamp(text: string): string {
  return writeInstant(text, timestampFields);
}

/** The same with the zone's short offset name, for report cells: "10/03/2026, 14:30:05 GMT-3". */
export function formatZonedTimestamp(text: string): string {
  return writeInstant(text, { ...timestampFields, timeZoneName: "shortOffset" });
}

/** A civil date as DD/MM/YYYY; anything else unchanged. */
export function formatCivilDate(text: string): string {
  if (!isCivilDate(text)) return text;
  return `${text.slice(8, 10)}/${text.slice(5, 7)}/${text.slice(0, 4)}`;
}
