import { describe, expect, it } from "vitest";
import { checkCustomer, checkVehicle, checkWorkshop, type CustomerRecord, type VehicleRecord } from "./recordRules";

const customer: CustomerRecord = { id: null, name: "Maria Souza", document: "", phone: "", email: "", address: "", notes: "" };
const owner = "6f1c2d3e-4a5b-4c6d-8e7f-0a1b2c3d4e5f";
const vehicle: VehicleRecord = {
  id: null,
  customer_id: owner,
  plate: "ABC1D23",
  brand: "Fiat",
  model: "Uno",
  year: null,
  color: "",
  notes: "",
};

describe("customer page rules", () => {
  it.each([
    ["a CPF typed with its separators", { document: "123.456.789-09" }, { document: "12345678909" }],
    ["a CNPJ typed with its separators", { document: "12.345.678/0001-95" }, { document: "12345678000195" }],
    ["a phone with area code keeps its formatting", { phone: " (11) 98765-4321 " }, { phone: "(11) 98765-4321" }],
    ["thirteen digits with country code", { phone: "+55 (11) 98765-4321" }, { phone: "+55 (11) 98765-4321" }],
    ["an e-mail typed in capitals", { email: " Maria.Souza@Oficina.COM " }, { email: "maria.souza@oficina.com" }],
    ["an e-mail with plus and apostrophe", { email: "o'neil+carro@auto-pecas.com.br" }, { email: "o'neil+carro@auto-pecas.com.br" }],
    ["a name with surrounding blanks", { name: "  Maria  " }, { name: "Maria" }],
  ])("accepts %s", (_case, patch, normalised) => {
    const checked = checkCustomer({ ...customer, ...patch });
    expect(checked).toEqual({ ok: true, record: { ...customer, ...patch, ...normalised } });
  });

  it.each([
    ["a one-letter name", { name: " M " }, { name: "Informe pelo menos 2 caracteres." }],
    ["a name over 120", { name: "M".repeat(121) }, { name: "Use até 120 caracteres." }],
    ["nine document digits", { document: "123.456.789" }, { document: "Use 11 ou 14 dígitos." }],
    ["a document with letters", { document: "1234567890A" }, { document: "Use 11 ou 14 dígitos." }],
    ["eight phone digits", { phone: "9876-5432" }, { phone: "Informe um telefone com DDD." }],
    ["fourteen phone digits", { phone: "+55 (11) 98765-43210" }, { phone: "Informe um telefone com DDD." }],
    ["an accented e-mail the core would take", { email: "joão@oficina.com" }, { email: "Informe um e-mail válido." }],
    ["an e-mail ending its local part in a dot", { email: "maria.@oficina.com" }, { email: "Informe um e-mail válido." }],
    ["a doubled dot in the domain", { email: "maria@oficina..com" }, { email: "Informe um e-mail válido." }],
    ["a one-letter last label", { email: "maria@oficina.c" }, { email: "Informe um e-mail válido." }],
    ["two at signs", { email: "maria@@oficina.com" }, { email: "Informe um e-mail válido." }],
    ["an address over 500", { address: "a".repeat(501) }, { address: "Use até 500 caracteres." }],
    ["notes over 2000", { notes: "a".repeat(2001) }, { notes: "Use até 2000 caracteres." }],
  ])("refuses %s", (_case, patch, errors) => {
    expect(checkCustomer({ ...customer, ...patch })).toEqual({ ok: false, errors });
  });

  it("keeps the last message of a field that breaks two rules", () => {
    // Over the limit and, once stripped, not 11 or 14 digits: the digit rule is tested last.
    expect(checkCustomer({ ...customer, document: "1".repeat(25) })).toEqual({
      ok: false,
      errors: { document: "Use 11 ou 14 dígitos." },
    });
  });
});

describe("vehicle page rules", () => {
  it.each([
    ["abc-1234", "ABC1234"],
    ["abc 1d23", "ABC1D23"],
    [" Abc1d23 ", "ABC1D23"],
  ])("sends plate %j as %j", (typed, sent) => {
    expect(checkVehicle({ ...vehicle, plate: typed })).toEqual({ ok: true, record: { ...vehicle, plate: sent } });
  });

  it.each([
    ["eight characters", { plate: "ABC12345" }, { plate: "Use ABC1234 ou ABC1D23." }],
    ["a digit in position 3", { plate: "AB11234" }, { plate: "Use ABC1234 ou ABC1D23." }],
    ["a letter in position 6", { plate: "ABC1D2X" }, { plate: "Use ABC1234 ou ABC1D23." }],
    ["no owner", { customer_id: "" }, { customer_id: "Selecione um cliente cadastrado." }],
    ["an owner that is not a UUID", { customer_id: "cliente-1" }, { customer_id: "Selecione um cliente cadastrado." }],
    ["a blank brand", { brand: "  " }, { brand: "Informe a marca." }],
    ["a blank model", { model: "" }, { model: "Informe o modelo." }],
    ["a colour over 40", { color: "c".repeat(41) }, { color: "Use até 40 caracteres." }],
    ["year 1899", { year: 1899 }, { year: "Too small: expected number to be >=1900" }],
    ["year 2101", { year: 2101 }, { year: "Too big: expected number to be <=2100" }],
  ])("refuses %s", (_case, patch, errors) => {
    expect(checkVehicle({ ...vehicle, ...patch })).toEqual({ ok: false, errors });
  });

  it.each([1900, 2100, null])("accepts year %s", (year) => {
    expect(checkVehicle({ ...vehicle, year }).ok).toBe(true);
  });
});

describe("workshop page rules", () => {
  const workshop = { name: "Oficina Central", phone: "", email: "", address: "", logo: null };

  it.each([
    ["a PNG data URL", "data:image/png;base64,iVBORw0KGgo=", true],
    ["a WebP data URL", "data:image/webp;base64,UklGRgAAAABXRUJQ", true],
    ["a GIF", "data:image/gif;base64,R0lGODlh", false],
    ["a payload outside the Base64 alphabet", "data:image/png;base64,iVBOR*w0KGgo=", false],
    ["no comma", "data:image/png;base64", false],
    ["a text over 2,800,000 characters", `data:image/png;base64,${"A".repeat(2_800_000)}`, false],
  ])("logo: %s", (_case, logo, ok) => {
    const checked = checkWorkshop({ ...workshop, logo });
    expect(checked.ok ? "ok" : checked.errors.logo).toBe(ok ? "ok" : "Logo inválido.");
  });
});
