import { describe, expect, it } from "vitest";
import { ids } from "../../testing/fakeCore";
import { checkCustomer, checkVehicle, checkWorkshop, type CustomerRecord, type VehicleRecord } from "./recordRules";

const customer: CustomerRecord = { id: null, name: "Ana", document: "", phone: "", email: "", address: "", notes: "" };
const vehicle: VehicleRecord = {
  id: null,
  customer_id: ids.joao,
  plate: "ABC1D23",
  brand: "Fiat",
  model: "Uno",
  year: null,
  color: "",
  notes: "",
};

describe("customer form rules", () => {
  it("sends trimmed, bare and lower-cased values", () => {
    const checked = checkCustomer({
      ...customer,
      name: "  João da Silva ",
      document: "123.456.789-09",
      phone: " (11) 99999-0000 ",
      email: "JOAO@Exemplo.COM",
    });
    expect(checked).toEqual({
      ok: true,
      record: { ...customer, name: "João da Silva", document: "12345678909", phone: "(11) 99999-0000", email: "joao@exemplo.com" },
    });
  });

  it.each([
    [{ name: " A " }, "name", "Informe pelo menos 2 caracteres."],
    [{ name: "x".repeat(121) }, "name", "Use até 120 caracteres."],
    [{ document: "123.456" }, "document", "Use 11 ou 14 dígitos."],
    // Both rules broken: the last one found is shown.
    [{ document: "1".repeat(21) }, "document", "Use 11 ou 14 dígitos."],
    [{ phone: "1234-5678" }, "phone", "Informe um telefone com DDD."],
    [{ phone: "(11) 9999-0000 ramal 2" }, "phone", "Informe um telefone com DDD."],
    [{ email: "joão@exemplo.com" }, "email", "Informe um e-mail válido."],
    [{ email: "ana.@exemplo.com" }, "email", "Informe um e-mail válido."],
    [{ notes: "n".repeat(2001) }, "notes", "Use até 2000 caracteres."],
  ] as const)("%j breaks %s", (patch, field, message) => {
    expect(checkCustomer({ ...customer, ...patch })).toEqual({ ok: false, errors: { [field]: message } });
  });
});

describe("vehicle form rules", () => {
  it("sends the plate in upper case without separators", () => {
    const checked = checkVehicle({ ...vehicle, plate: " abc-1d23 ", year: 2019 });
    expect(checked.ok && checked.record.plate).toBe("ABC1D23");
  });

  it.each([
    [{ plate: "AB12345" }, "plate", "Use ABC1234 ou ABC1D23."],
    // Only spaces and hyphens are separators, as in the core: a tab or line break inside stays.
    [{ plate: "ABC\t1234" }, "plate", "Use ABC1234 ou ABC1D23."],
    [{ plate: "ABC\n1D23" }, "plate", "Use ABC1234 ou ABC1D23."],
    [{ customer_id: "" }, "customer_id", "Selecione um cliente cadastrado."],
    [{ brand: "  " }, "brand", "Informe a marca."],
    [{ model: "" }, "model", "Informe o modelo."],
    [{ year: 1899 }, "year", "Too small: expected number to be >=1900"],
    [{ year: 2101 }, "year", "Too big: expected number to be <=2100"],
  ] as const)("%j breaks %s", (patch, field, message) => {
    expect(checkVehicle({ ...vehicle, ...patch })).toEqual({ ok: false, errors: { [field]: message } });
  });
});

describe("workshop identity rules", () => {
  it("accepts a PNG data URL and refuses a payload outside Base64", () => {
    const workshop = { name: "Oficina", phone: "", email: "", address: "", logo: "data:image/png;base64,iVBORw0KGgo=" };
    expect(checkWorkshop(workshop).ok).toBe(true);
    expect(checkWorkshop({ ...workshop, logo: "data:image/png;base64,iVBOR*w0KGgo=" })).toEqual({
      ok: false,
      errors: { logo: "Logo inválido." },
    });
    expect(checkWorkshop({ ...workshop, logo: "data:image/gif;base64,R0lGOD" }).ok).toBe(false);
  });
});
