// Further edge cases of the register page rules: CNPJ, country codes, address patterns and the
// bounds of plates, years and logos.
import { describe, expect, it } from "vitest";
import { checkCustomer, checkVehicle, checkWorkshop, type CustomerRecord, type VehicleRecord } from "./recordRules";

const customer: CustomerRecord = { id: null, name: "Maria Souza", document: "", phone: "", email: "", address: "", notes: "" };
const vehicle: VehicleRecord = {
  id: null,
  customer_id: "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f",
  plate: "ABC1D23",
  brand: "Fiat",
  model: "Uno",
  year: null,
  color: "",
  notes: "",
};

describe("customer page rules, further cases", () => {
  it.each([
    ["a CNPJ typed with its separators", { document: "12.345.678/0001-95" }, { document: "12345678000195" }],
    ["thirteen digits with country code", { phone: "+55 (11) 98765-4321" }, {}],
    ["an e-mail with plus, apostrophe and a hyphenated domain", { email: "o'neil+carro@auto-pecas.com.br" }, {}],
  ])("accepts %s", (_case, patch, normalised) => {
    expect(checkCustomer({ ...customer, ...patch })).toEqual({ ok: true, record: { ...customer, ...patch, ...normalised } });
  });

  it.each([
    ["fourteen phone digits", { phone: "+55 (11) 98765-43210" }, { phone: "Informe um telefone com DDD." }],
    ["a doubled dot in the domain", { email: "maria@oficina..com" }, { email: "Informe um e-mail válido." }],
    ["a one-letter last label", { email: "maria@oficina.c" }, { email: "Informe um e-mail válido." }],
    ["two at signs", { email: "maria@@oficina.com" }, { email: "Informe um e-mail válido." }],
    ["a document with a letter", { document: "1234567890A" }, { document: "Use 11 ou 14 dígitos." }],
    ["an address over 500", { address: "a".repeat(501) }, { address: "Use até 500 caracteres." }],
  ])("refuses %s", (_case, patch, errors) => {
    expect(checkCustomer({ ...customer, ...patch })).toEqual({ ok: false, errors });
  });
});

describe("vehicle page rules, further cases", () => {
  it.each([
    ["a letter in position 6", { plate: "ABC1D2X" }, { plate: "Use ABC1234 ou ABC1D23." }],
    ["eight characters", { plate: "ABC12345" }, { plate: "Use ABC1234 ou ABC1D23." }],
    ["an owner that is not a UUID", { customer_id: "cliente-1" }, { customer_id: "Selecione um cliente cadastrado." }],
    ["a colour over 40", { color: "c".repeat(41) }, { color: "Use até 40 caracteres." }],
  ])("refuses %s", (_case, patch, errors) => {
    expect(checkVehicle({ ...vehicle, ...patch })).toEqual({ ok: false, errors });
  });

  it.each([1900, 2100, null])("accepts year %s", (year) => {
    expect(checkVehicle({ ...vehicle, year }).ok).toBe(true);
  });

  it("sends a plate typed with a blank between letters and digits", () => {
    const checked = checkVehicle({ ...vehicle, plate: "abc 1234" });
    expect(checked.ok && checked.record.plate).toBe("ABC1234");
  });
});

describe("workshop logo page rule, further cases", () => {
  const workshop = { name: "Oficina Central", phone: "", email: "", address: "", logo: null };

  it.each([
    ["a WebP data URL", "data:image/webp;base64,UklGRgAAAABXRUJQ", true],
    ["no comma", "data:image/png;base64", false],
    ["a text over 2,800,000 characters", `data:image/png;base64,${"A".repeat(2_800_000)}`, false],
  ])("logo: %s", (_case, logo, ok) => {
    const checked = checkWorkshop({ ...workshop, logo });
    expect(checked.ok ? "ok" : checked.errors.logo).toBe(ok ? "ok" : "Logo inválido.");
  });
});
