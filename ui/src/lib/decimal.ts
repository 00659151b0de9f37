// Money (integer cents), quantities (integer thousandths) and basis points, converted between
// the core's integers and Brazilian text in exact BigInt arithmetic: a value never passes
// through a floating-point fraction.

/** The largest scaled integer a typed decimal may produce; the core's money bound. */
export const moneyLimit = 9_000_000_000_000n;

/** A scaled integer as the core sends it: a JSON number, or a decimal text beyond ±(2^53−1). */
export type Scaled = bigint | number | string;

const integerText = /^-?\d+$/;

/** Reads a scaled integer exactly. Throws on a value that is not an integer. */
export function toBigInt(value: Scaled): bigint {
  if (typeof value === "bigint") return value;
  if (typeof value === "number") {
    if (!Number.isSafeInteger(value)) throw new RangeError(`Inteiro fora do domínio: ${value}`);
    return BigInt(value);
  }
  const text = value.trim();
  if (!integerText.test(text)) throw new RangeError(`Inteiro fora do domínio: ${value}`);
  return BigInt(text);
}

/** A scaled integer as a JSON number for a command's input (the core's bounds fit in 2^53). */
export function toWireNumber(value: bigint): number {
  const number = Number(value);
  if (!Number.isSafeInteger(number)) throw new RangeError("Valor excede o limite permitido.");
  return number;
}

function groupThousands(digits: string): string {
  return digits.replace(/\B(?=(\d{3})+$)/g, ".");
}

/** Splits |value| into its whole part and its fraction of `places` digits. */
function splitScaled(value: bigint, places: number): { negative: boolean; whole: string; fraction: string } {
  const negative = value < 0n;
  const magnitude = negative ? -value : value;
  const scale = 10n ** BigInt(places);
  return {
    negative,
    whole: (magnitude / scale).toString(),
    fraction: (magnitude % scale).toString().padStart(places, "0"),
  };
}

function join(whole: string, fraction: string): string {
  return fraction === "" ? whole : `${whole},${fraction}`;
}

/** Text for an edit field: no grouping, "," and exactly `places` decimals (12345 → "123,45"). */
export function formatDecimal(value: Scaled, places = 2): string {
  const { negative, whole, fraction } = splitScaled(toBigInt(value), places);
  return `${negative ? "-" : ""}${join(whole, fraction)}`;
}

/** "R$ 1.234,56"; the sign comes before the symbol ("-R$ 1.234,56"). */
export function formatMoney(cents: Scaled): string {
  const { negative, whole, fraction } = splitScaled(toBigInt(cents), 2);
  return `${negative ? "-" : ""}R$ ${join(groupThousands(whole), fraction)}`;
}

/** "R$ 1.234,56"; the sign follows the symbol ("R$ -1.234,56"), as the document screens show it. */
export function formatCurrency(cents: Scaled): string {
  const { negative, whole, fraction } = splitScaled(toBigInt(cents), 2);
  return `R$ ${negative ? "-" : ""}${join(groupThousands(whole), fraction)}`;
}

/** The value of `values` written with the most characters (sign included), or 0 when there is
 * none: formatted, as wide as any of them can be, but for the widths of its digits. */
export function longestScaled<T>(values: Iterable<T>, value: (item: T) => Scaled): Scaled {
  let longest: Scaled = 0;
  let length = 1;
  for (const item of values) {
    const scaled = value(item);
    const written = typeof scaled === "string" ? scaled.length : String(scaled).length;
    if (written > length) {
      longest = scaled;
      length = written;
    }
  }
  return longest;
}

/** Thousandths as "1.234,567". */
export function formatQuantity(milli: Scaled): string {
  const { negative, whole, fraction } = splitScaled(toBigInt(milli), 3);
  return `${negative ? "-" : ""}${join(groupThousands(whole), fraction)}`;
}

/** Basis points as "12,34%"; "Sem base" when there is no value. */
export function formatBasisPoints(points: Scaled | null | undefined): string {
  if (points === null || points === undefined) return "Sem base";
  const { negative, whole, fraction } = splitScaled(toBigInt(points), 2);
  return `${negative ? "-" : ""}${whole},${fraction}%`;
}

/** Length of a chart bar, 0 to 100 with two decimals, rounded down. */
export function barPercent(value: Scaled, maximum: Scaled): number {
  const max = toBigInt(maximum);
  if (max <= 0n) return 0;
  const raw = toBigInt(value);
  const magnitude = raw < 0n ? -raw : raw;
  const hundredths = (magnitude * 10000n) / max;
  return Math.min(10000, Number(hundredths)) / 100;
}

/**
 * Scales a typed decimal by 10^places ("12,5" with 2 → 1250n). Accepts "," or "." as the one
 * decimal separator and no sign or thousands separator; throws the sentence to show otherwise.
 */
export function parseDecimal(text: string, places: number): bigint {
  const trimmed = text.trim();
  const pattern = new RegExp(`^(\\d+)(?:[.,](\\d{1,${places}}))?$`);
  const match = pattern.exec(trimmed);
  if (!match) {
    throw new Error(`Informe número positivo com até ${places} casas, sem separador de milhar.`);
  }
  const whole = BigInt(match[1] ?? "0");
  const fraction = BigInt((match[2] ?? "").padEnd(places, "0") || "0");
  const value = whole * 10n ** BigInt(places) + fraction;
  if (value > moneyLimit) throw new Error("Valor excede o limite permitido.");
  return value;
}

const moneyRule = "Informe valor positivo, com até duas casas decimais e dentro do limite.";

/** Cents of a typed finance amount; zero is refused, a leading "-" only when negatives are allowed. */
export function parseMoney(text: string, allowNegative = false): bigint {
  let rest = text.trim();
  let negative = false;
  if (allowNegative && rest.startsWith("-")) {
    negative = true;
    rest = rest.slice(1);
  }
  const magnitude = parseDecimal(rest, 2);
  const cents = negative ? -magnitude : magnitude;
  if (cents === 0n || magnitude > moneyLimit || (cents < 0n && !allowNegative)) throw new Error(moneyRule);
  return cents;
}

const numberText = /^[+-]?\d+(?:[.,]\d+)?$/;

/**
 * The number a typed text means, read as `parseDecimal` reads it ("," or "." as the one decimal
 * separator, no thousands separator) but with a sign and any number of decimals, so a form's own
 * rules can refuse it: null when nothing is typed, NaN when the text is no number.
 */
export function typedNumber(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  return numberText.test(trimmed) ? Number(trimmed.replace(",", ".")) : Number.NaN;
}
