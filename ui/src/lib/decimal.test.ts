import { describe, expect, it } from "vitest";
import {
  barPercent,
  formatBasisPoints,
  formatCurrency,
  formatDecimal,
  formatMoney,
  formatQuantity,
  parseDecimal,
  parseMoney,
  typedNumber,
} from "./decimal";

const formatRule = (places: number) => `Informe número positivo com até ${places} casas, sem separador de milhar.`;
const moneyRule = "Informe valor positivo, com até duas casas decimais e dentro do limite.";

describe("parseDecimal", () => {
  it.each([
    ["12,5", 2, 1250n],
    ["12.5", 2, 1250n],
    ["  7 ", 2, 700n],
    ["0,005", 3, 5n],
    ["1.234", 3, 1234n],
    ["0", 2, 0n],
    ["0,0", 2, 0n],
    ["90000000000,00", 2, 9_000_000_000_000n],
    ["9000000000,000", 3, 9_000_000_000_000n],
  ])("reads %j with %i places as %s", (text, places, expected) => {
    expect(parseDecimal(text, places)).toBe(expected);
  });

  it.each([
    ["1.234", 2],
    ["1.234,56", 2],
    ["-5", 2],
    ["1 000", 2],
    ["", 2],
    ["12,", 2],
    [",5", 2],
    ["1e3", 2],
    ["1,2345", 3],
    ["١٢", 2],
  ])("refuses %j with %i places", (text, places) => {
    expect(() => parseDecimal(text, places)).toThrow(formatRule(places));
  });

  it("refuses a value above the money limit", () => {
    expect(() => parseDecimal("90000000000,01", 2)).toThrow("Valor excede o limite permitido.");
    expect(() => parseDecimal("99999999999999999999999", 3)).toThrow("Valor excede o limite permitido.");
  });

  it("round-trips through formatDecimal with every decimal written", () => {
    expect(formatDecimal(parseDecimal("12.5", 2))).toBe("12,50");
    expect(formatDecimal(parseDecimal("3", 3), 3)).toBe("3,000");
  });
});

describe("typedNumber", () => {
  it.each<[string, number | null]>([
    ["", null],
    ["  ", null],
    ["10000000", 10_000_000],
    ["12,5", 12.5],
    ["12.5", 12.5],
    ["-3", -3],
    ["+7", 7],
    [" 0042 ", 42],
    ["12.345 km", Number.NaN],
    ["1.234,5", Number.NaN],
    ["1,2,3", Number.NaN],
    ["1e3", Number.NaN],
    ["0x10", Number.NaN],
    ["abc", Number.NaN],
  ])("reads %j as %s", (text, number) => {
    expect(typedNumber(text)).toBe(number);
  });
});

describe("parseMoney", () => {
  it("refuses zero", () => {
    expect(() => parseMoney("0,00")).toThrow(moneyRule);
    expect(() => parseMoney("-0", true)).toThrow(moneyRule);
  });
  it("takes a sign only when negatives are allowed", () => {
    expect(parseMoney("-10,50", true)).toBe(-1050n);
    expect(parseMoney(" -10.5 ", true)).toBe(-1050n);
    expect(() => parseMoney("-10,50")).toThrow(formatRule(2));
    expect(parseMoney("10,50")).toBe(1050n);
  });
  it("passes parseDecimal's own failures through", () => {
    expect(() => parseMoney("1.234,56")).toThrow(formatRule(2));
    expect(() => parseMoney("-90000000000,01", true)).toThrow("Valor excede o limite permitido.");
  });
});

describe("formatters", () => {
  it.each([
    [123456, "R$ 1.234,56", "R$ 1.234,56"],
    [-123456, "-R$ 1.234,56", "R$ -1.234,56"],
    [0, "R$ 0,00", "R$ 0,00"],
    [5, "R$ 0,05", "R$ 0,05"],
    [-5, "-R$ 0,05", "R$ -0,05"],
    [100000, "R$ 1.000,00", "R$ 1.000,00"],
    ["123456789012345678901", "R$ 1.234.567.890.123.456.789,01", "R$ 1.234.567.890.123.456.789,01"],
    ["-900719925474099312", "-R$ 9.007.199.254.740.993,12", "R$ -9.007.199.254.740.993,12"],
  ])("money %j → %j / %j", (cents, money, currency) => {
    expect(formatMoney(cents)).toBe(money);
    expect(formatCurrency(cents)).toBe(currency);
  });

  it.each([
    [12345, 2, "123,45"],
    [-5, 2, "-0,05"],
    [1500, 3, "1,500"],
    [1234567, 2, "12345,67"],
  ])("decimal %j with %i places → %j", (value, places, text) => {
    expect(formatDecimal(value, places)).toBe(text);
  });

  it.each([
    [1234567, "1.234,567"],
    [250, "0,250"],
    [-1000, "-1,000"],
    ["1000000000000", "1.000.000.000,000"],
  ])("quantity %j → %j", (milli, text) => {
    expect(formatQuantity(milli)).toBe(text);
  });

  it.each([
    [1234, "12,34%"],
    [5, "0,05%"],
    [10000, "100,00%"],
    [0, "0,00%"],
    [null, "Sem base"],
  ])("basis points %j → %j", (points, text) => {
    expect(formatBasisPoints(points)).toBe(text);
  });

  it("measures bars exactly, rounding down", () => {
    expect(barPercent(1, 3)).toBe(33.33);
    expect(barPercent(-2, 3)).toBe(66.66);
    expect(barPercent(5, 0)).toBe(0);
    expect(barPercent("9000000000000", "9000000000000")).toBe(100);
  });

  it("refuses values that are not integers instead of rounding them", () => {
    expect(() => formatMoney(1.5)).toThrow();
    expect(() => formatMoney("12,5")).toThrow();
  });
});
