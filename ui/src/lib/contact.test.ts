import { describe, expect, it } from "vitest";
import { formatDocumentNumber, formatPhone } from "./contact";

describe("formatDocumentNumber", () => {
  it.each([
    ["52998224725", "529.982.247-25"],
    ["12345678000195", "12.345.678/0001-95"],
    ["", ""],
    ["529.982.247-25", "529.982.247-25"],
    ["123456789", "123456789"],
    ["RG 12.345.678-9", "RG 12.345.678-9"],
  ])("%j reads %j", (stored, shown) => {
    expect(formatDocumentNumber(stored)).toBe(shown);
  });
});

describe("formatPhone", () => {
  it.each([
    ["11912345678", "(11) 91234-5678"],
    ["1155550000", "(11) 5555-0000"],
    ["11 5555-0000", "(11) 5555-0000"],
    ["(11) 99999-9999", "(11) 99999-9999"],
    ["5511912345678", "+55 (11) 91234-5678"],
    ["+55 (11) 91234-5678", "+55 (11) 91234-5678"],
    ["0800 123 4567", "0800 123 4567"],
    ["11 5555-0000 ramal 12", "11 5555-0000 ramal 12"],
    ["123456789012", "123456789012"],
    ["", ""],
  ])("%j reads %j", (stored, shown) => {
    expect(formatPhone(stored)).toBe(shown);
  });
});
