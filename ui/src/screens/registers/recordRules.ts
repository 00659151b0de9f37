// The page's checks of a customer or vehicle before it is sent. Texts are trimmed and counted in
// characters; each field keeps the last message it broke. The core checks again on its side.
import { z } from "zod";

export interface CustomerRecord {
  id: string | null;
  name: string;
  document: string;
  phone: string;
  email: string;
  address: string;
  notes: string;
}

export interface VehicleRecord {
  id: string | null;
  customer_id: string;
  plate: string;
  brand: string;
  model: string;
  year: number | null;
  color: string;
  notes: string;
}

export type FieldErrors<T> = Partial<Record<keyof T, string>>;

/** The messages that stay after a change: a field's own message goes as soon as its value changes. */
export function keptErrors<T>(errors: FieldErrors<T>, changed: object): FieldErrors<T> {
  const kept = { ...errors };
  for (const field of Object.keys(changed)) delete kept[field as keyof T];
  return kept;
}
export type Checked<T> = { ok: true; record: T } | { ok: false; errors: FieldErrors<T> };

const uuid = z.uuid();
const email = z.email();
const year = z.number().int().min(1900).max(2100);

const length = (text: string) => [...text].length;

/** Collects each field's last message while the normalised values are built. */
export class Checker<T> {
  readonly errors: FieldErrors<T> = {};

  text(field: keyof T, value: string, limit: number): string {
    const trimmed = value.trim();
    if (length(trimmed) > limit) this.errors[field] = `Use até ${limit} caracteres.`;
    return trimmed;
  }

  fail(field: keyof T, message: string) {
    this.errors[field] = message;
  }

  result(record: T): Checked<T> {
    return Object.keys(this.errors).length === 0 ? { ok: true, record } : { ok: false, errors: this.errors };
  }
}

function checkId<T>(checker: Checker<T>, field: keyof T, id: string | null): void {
  if (id !== null && !uuid.safeParse(id).success) checker.fail(field, "Selecione um cliente cadastrado.");
}

export function checkCustomer(values: CustomerRecord): Checked<CustomerRecord> {
  const checker = new Checker<CustomerRecord>();
  checkId(checker, "id", values.id);

  const name = checker.text("name", values.name, 120);
  if (length(name) < 2) checker.fail("name", "Informe pelo menos 2 caracteres.");

  const document = checker.text("document", values.document, 20).replace(/[./\- ]/g, "");
  if (document !== "" && !/^(\d{11}|\d{14})$/.test(document)) checker.fail("document", "Use 11 ou 14 dígitos.");

  const phone = checkPhone(checker, values.phone);
  const mail = checkEmail(checker, values.email);
  const address = checker.text("address", values.address, 500);
  const notes = checker.text("notes", values.notes, 2000);
  return checker.result({ id: values.id, name, document, phone, email: mail, address, notes });
}

export function checkVehicle(values: VehicleRecord): Checked<VehicleRecord> {
  const checker = new Checker<VehicleRecord>();
  checkId(checker, "id", values.id);
  if (!uuid.safeParse(values.customer_id).success) checker.fail("customer_id", "Selecione um cliente cadastrado.");

  const plate = checker.text("plate", values.plate, 10).replace(/[ -]/g, "").toUpperCase();
  if (!/^[A-Z]{3}[0-9][0-9A-Z][0-9]{2}$/.test(plate)) checker.fail("plate", "Use ABC1234 ou ABC1D23.");

  const brand = checker.text("brand", values.brand, 60);
  if (brand === "") checker.fail("brand", "Informe a marca.");
  const model = checker.text("model", values.model, 80);
  if (model === "") checker.fail("model", "Informe o modelo.");
  const color = checker.text("color", values.color, 40);
  if (values.year !== null) {
    const parsed = year.safeParse(values.year);
    if (!parsed.success) checker.fail("year", parsed.error.issues.at(-1)!.message);
  }
  const notes = checker.text("notes", values.notes, 2000);
  return checker.result({
    id: values.id,
    customer_id: values.customer_id,
    plate,
    brand,
    model,
    year: values.year,
    color,
    notes,
  });
}

export function checkPhone<T extends { phone: string }>(checker: Checker<T>, value: string): string {
  const phone = checker.text("phone", value, 30);
  if (phone !== "") {
    const digits = phone.replace(/\D/g, "").length;
    if (!/^[\d+() .-]+$/.test(phone) || digits < 10 || digits > 13) checker.fail("phone", "Informe um telefone com DDD.");
  }
  return phone;
}

export function checkEmail<T extends { email: string }>(checker: Checker<T>, value: string): string {
  const mail = checker.text("email", value, 160).toLowerCase();
  if (mail !== "" && !email.safeParse(mail).success) checker.fail("email", "Informe um e-mail válido.");
  return mail;
}

/** The workshop identity shares the customer's rules for name, phone, e-mail and address. */
export interface WorkshopValues {
  name: string;
  phone: string;
  email: string;
  address: string;
  logo: string | null;
}

const logoPattern = /^data:image\/(png|jpeg|webp);base64,[A-Za-z0-9+/]*={0,2}$/;
export const logoInvalid = "Logo inválido.";

export function checkWorkshop(values: WorkshopValues): Checked<WorkshopValues> {
  const checker = new Checker<WorkshopValues>();
  const name = checker.text("name", values.name, 120);
  if (length(name) < 2) checker.fail("name", "Informe pelo menos 2 caracteres.");
  const phone = checkPhone(checker, values.phone);
  const mail = checkEmail(checker, values.email);
  const address = checker.text("address", values.address, 500);
  if (values.logo !== null && (values.logo.length > 2_800_000 || !logoPattern.test(values.logo))) {
    checker.fail("logo", logoInvalid);
  }
  return checker.result({ name, phone, email: mail, address, logo: values.logo });
}
