// The service order's billing as its finance panel reads it: the current title, whether a charge
// may be made, and the `order_charge` envelope built from the charge form.
import { FieldRefusal } from "../../kit/refusal";
import { isCivilDate, invalidDate, nowLocalInput, todayCivil } from "../../lib/dates";
import type { ChangeEnvelope } from "../../lib/envelope";
import { newRequestId } from "../../lib/requests";
import { buildAuthorization, type Authorization } from "./orderFinance";

export interface OrderFinanceTitle {
  id: string;
  number: number;
  cancelled_at: string | null;
  order_id: string | null;
}

export interface OrderFinancePayment {
  id: string;
  kind: string;
  amount_cents: number | string;
  entry_date: string;
  created_at: string;
  occurred_at: string | null;
  reverses_id: string | null;
  method: string | null;
  reference: string | null;
  employee_name: string;
  notes: string;
}

/** The `finance` member of an order document. */
export interface OrderFinanceSummary {
  status: string;
  reference_cents: number | string | null;
  amount_cents: number | string | null;
  paid_cents: number | string | null;
  balance_cents: number | string | null;
  commercial_pending: boolean;
  cancelled_order_has_charge: boolean;
  titles: OrderFinanceTitle[];
  payments: OrderFinancePayment[];
}

export interface ChargedOrder {
  id: string;
  version: number;
  status: string;
  source_revision_id: string | null;
  finance?: OrderFinanceSummary | null;
}

export interface ChargeForm {
  actor: string;
  due_date: string;
  notes: string;
  amount: string;
  representative: string;
  channel: string;
  occurred_local: string;
  occurred_choice: string;
  reference: string;
  authorization_notes: string;
  confirmed: boolean;
}

export function emptyChargeForm(): ChargeForm {
  return {
    actor: "",
    due_date: todayCivil(),
    notes: "",
    amount: "",
    representative: "",
    channel: "presential",
    occurred_local: nowLocalInput(),
    occurred_choice: "",
    reference: "",
    authorization_notes: "",
    confirmed: false,
  };
}

/** The first title that is not cancelled. */
export function currentTitle(finance: OrderFinanceSummary): OrderFinanceTitle | null {
  return finance.titles.find((title) => !title.cancelled_at) ?? null;
}

/** Not for a cancelled order nor a pending commercial question; never over a title already linked. */
export function chargeAllowed(order: ChargedOrder, finance: OrderFinanceSummary): boolean {
  const title = currentTitle(finance);
  return order.status !== "cancelled" && !finance.commercial_pending && (title === null || !title.order_id);
}

/** Only an order opened on its own, with no title to link, needs the customer's authorization. */
export function needsAuthorization(order: ChargedOrder, finance: OrderFinanceSummary): boolean {
  return !order.source_revision_id && currentTitle(finance) === null;
}

export interface ChargePayload {
  authorization: Authorization | null;
  confirmed: true;
  due_date: string | null;
  notes: string;
}

/** The `order_charge` envelope, or the sentence of the first rule the form breaks. */
export function buildChargeEnvelope(order: ChargedOrder, finance: OrderFinanceSummary, form: ChargeForm): ChangeEnvelope {
  if (!form.actor || !form.confirmed) throw new Error("Selecione o responsável e confirme explicitamente a operação.");
  const notes = form.notes.trim();
  if ([...notes].length < 3) throw new Error("Informe um motivo com pelo menos três caracteres.");
  const linking = currentTitle(finance) !== null;
  if (!linking && !isCivilDate(form.due_date)) throw new FieldRefusal("due_date", invalidDate);
  const authorization = needsAuthorization(order, finance)
    ? buildAuthorization({
        amount: form.amount,
        representative: form.representative,
        channel: form.channel,
        occurredLocal: form.occurred_local,
        occurredChoice: form.occurred_choice,
        reference: form.reference,
        notes: form.authorization_notes,
      })
    : null;
  const payload: ChargePayload = { authorization, confirmed: true, due_date: linking ? null : form.due_date, notes };
  return {
    request_id: newRequestId(),
    employee_id: form.actor,
    action: "order_charge",
    entity_id: order.id,
    expected_version: order.version,
    payload,
  };
}
