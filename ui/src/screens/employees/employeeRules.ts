// The page's checks of an employee before it is sent: the customer's rules for name, phone and
// e-mail, plus the role. The core checks again on its side.
import { z } from "zod";
import { Checker, checkEmail, checkPhone, type Checked } from "../registers/recordRules";

export interface EmployeeValue {
  id: string | null;
  name: string;
  role: string;
  phone: string;
  email: string;
  notes: string;
}

/** The record the core answers. */
export interface Employee {
  id: string;
  name: string;
  role: string;
  phone: string;
  email: string;
  notes: string;
  created_at: string;
  updated_at: string;
  archived_at: string | null;
}

export const blankEmployee: EmployeeValue = { id: null, name: "", role: "", phone: "", email: "", notes: "" };

/** Offered in this order; any other text is kept as a personalised role. */
export const employeeRoles = [
  "Vistoriador",
  "Funileiro",
  "Pintor",
  "Preparador",
  "Montador",
  "Mecânico",
  "Chefe de oficina",
  "Gerente",
  "Administrativo",
] as const;

const uuid = z.uuid();

export function employeeValue(employee: Employee): EmployeeValue {
  const { id, name, role, phone, email, notes } = employee;
  return { id, name, role, phone, email, notes };
}

export function checkEmployee(values: EmployeeValue): Checked<EmployeeValue> {
  const checker = new Checker<EmployeeValue>();
  if (values.id !== null) {
    const parsed = uuid.safeParse(values.id);
    if (!parsed.success) checker.fail("id", parsed.error.issues.at(-1)!.message);
  }
  const name = checker.text("name", values.name, 120);
  if ([...name].length < 2) checker.fail("name", "Informe pelo menos 2 caracteres.");
  const phone = checkPhone(checker, values.phone);
  const email = checkEmail(checker, values.email);
  const notes = checker.text("notes", values.notes, 2000);
  const role = checker.text("role", values.role, 80);
  return checker.result({ id: values.id, name, role, phone, email, notes });
}
