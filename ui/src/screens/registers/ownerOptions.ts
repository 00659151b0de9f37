// The vehicle form's owner choices: an empty first entry, then the active customers in register
// order, each as its name followed by its document. A workshop holds tens of thousands of
// customers, so the choices are built once per register list and kept across openings of the form.
import type { SelectOption } from "../../kit";
import { isActive, type Customer } from "./workspace";

/** The first entry's text, with an empty value. */
export const noOwner = "Selecione um cliente";

// A register is replaced, never changed in place, when a record is saved, archived or read again.
const activeChoices = new WeakMap<readonly Customer[], SelectOption[]>();

/** How the picker names a customer. */
export const ownerLabel = (customer: Customer) => (customer.document ? `${customer.name} · ${customer.document}` : customer.name);

const build = (customers: readonly Customer[], offered: (customer: Customer) => boolean): SelectOption[] => [
  { value: "", label: noOwner },
  ...customers.filter(offered).map((customer) => ({ value: customer.id, label: ownerLabel(customer) })),
];

/**
 * The choices for a vehicle owned by `owner`: the active customers, and for an archived vehicle
 * (`archived`) also its owner when that customer is archived, at its place in the register.
 */
export function ownerOptions(customers: readonly Customer[], owner: string | null, archived: boolean): SelectOption[] {
  const archivedOwner = archived && owner !== null ? customers.find((customer) => customer.id === owner && !isActive(customer)) : undefined;
  if (archivedOwner !== undefined) return build(customers, (customer) => isActive(customer) || customer === archivedOwner);
  let choices = activeChoices.get(customers);
  if (choices === undefined) {
    choices = build(customers, isActive);
    activeChoices.set(customers, choices);
  }
  return choices;
}
