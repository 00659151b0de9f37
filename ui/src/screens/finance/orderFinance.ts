// What the finance screen and the service order's finance panel share to reach finance: the labels
// of payment methods and of an order's billing state, the commercial authorization's schema, and
// the builders that turn form fields into a payment's keys and into an authorization. No state.
import { z } from "zod";
import { readField } from "../../kit/refusal";
import { isCivilDate, invalidDate, resolveLocalTime } from "../../lib/dates";
import { moneyLimit, parseMoney, toWireNumber } from "../../lib/decimal";
import type { LabelTable } from "../../lib/labels";

export { financeApi } from "./api";

export const paymentMethodLabels: LabelTable = {
  cash: "Dinheiro",
  pix: "Pix",
  debit_card: "Cartão de débito",
  credit_card: "Cartão de crédito",
  bank_transfer: "Transferência",
  check: "Cheque",
  other: "Outra forma",
};

export const orderFinanceStateLabels: LabelTable = {
  unbilled: "Sem cobrança vinculada",
  open: "Em aberto",
  partial: "Parcialmente recebido",
  paid: "Liquidado",
  cancelled: "Cobrança cancelada",
  conflict: "Pendência comercial",
};

export const authorizationChannelLabels: LabelTable = {
  presential: "Presencial",
  phone: "Telefone",
  whatsapp: "WhatsApp",
  email: "E-mail",
  other: "Outro",
};

const characters = (text: string) => [...text].length;

export const authorizationSchema = z.strictObject({
  amount_cents: z
    .number()
    .int()
    .refine((value) => value > 0 && value <= Number(moneyLimit), { error: "Valor autorizado fora do limite." }),
  representative: z
    .string()
    .trim()
    .refine((text) => characters(text) >= 2 && characters(text) <= 120, {
      error: "Informe quem autorizou (2 a 120 caracteres).",
    }),
  channel: z.enum(["presential", "phone", "whatsapp", "email", "other"], { error: "Meio de autorização inválido." }),
  occurred_at: z.iso.datetime({ offset: true, error: "Informe a data/hora da autorização." }),
  reference: z
    .string()
    .trim()
    .refine((text) => characters(text) <= 160, { error: "Referência deve ter até 160 caracteres." }),
  notes: z
    .string()
    .trim()
    .refine((text) => characters(text) >= 3 && characters(text) <= 2000, {
      error: "Descreva a autorização (3 a 2000 caracteres).",
    }),
});

export type Authorization = z.infer<typeof authorizationSchema>;

/** The messages of every failing rule, joined by single spaces. */
export function schemaReport(error: z.ZodError): string {
  return error.issues.map((issue) => issue.message).join(" ");
}

export interface PaymentFields {
  entry_date: string;
  occurred_at: string;
  payment_method: string;
  payment_reference: string;
}

/**
 * The four payment keys of a payment or reversal payload from a local date-time field. `chosen`
 * is the instant picked for a time the zone repeats; a skipped or unchosen repeated time, a
 * future instant, a missing method and a long reference are refused before anything is sent.
 */
export function buildPaymentFields(
  local: string,
  method: string,
  reference: string,
  chosen = "",
  now: Date = new Date(),
): PaymentFields {
  if (!Object.hasOwn(paymentMethodLabels, method)) throw new Error("Selecione a forma de pagamento.");
  const occurredAt = resolveLocalTime(local, chosen);
  if (new Date(occurredAt).getTime() > now.getTime()) throw new Error("Pagamento não pode ter data/hora futura.");
  const trimmed = reference.trim();
  if (characters(trimmed) > 160) throw new Error("Referência deve ter até 160 caracteres.");
  const entryDate = local.slice(0, 10);
  if (!isCivilDate(entryDate)) throw new Error(invalidDate);
  return { entry_date: entryDate, occurred_at: occurredAt, payment_method: method, payment_reference: trimmed };
}

export interface AuthorizationFields {
  amount: string;
  representative: string;
  channel: string;
  occurredLocal: string;
  occurredChoice?: string;
  reference: string;
  notes: string;
}

/** A validated commercial authorization, strings trimmed; throws the sentence or the schema's report. */
export function buildAuthorization(fields: AuthorizationFields): Authorization {
  const amount = readField("amount", () => toWireNumber(parseMoney(fields.amount)));
  const occurredAt = readField("occurred_local", () => resolveLocalTime(fields.occurredLocal, fields.occurredChoice ?? ""));
  const parsed = authorizationSchema.safeParse({
    amount_cents: amount,
    representative: fields.representative,
    channel: fields.channel,
    occurred_at: occurredAt,
    reference: fields.reference,
    notes: fields.notes,
  });
  if (!parsed.success) throw new Error(schemaReport(parsed.error));
  return parsed.data;
}
