// The finance screen's model: the answer of `load_finance` as the page reads it, the lists the
// page filters itself, the dialogs' defaults and rules, and the `change_finance` command each
// dialog builds. Pure functions; the screen holds the state.
import { FieldRefusal, readField } from "../../kit/refusal";
import { invalidDate, isCivilDate, nowLocalInput } from "../../lib/dates";
import { formatMoney, parseMoney, toBigInt, toWireNumber } from "../../lib/decimal";
import type { ChangeEnvelope } from "../../lib/envelope";
import { titleStatus } from "../../lib/labels";
import { newRequestId } from "../../lib/requests";
import { foldedOnce, normalizeSearch } from "../../lib/text";
import { buildPaymentFields } from "./orderFinance";

type Money = number | string;

export interface FinanceAccount {
  id: string;
  name: string;
  kind: string;
  allow_negative: number;
  version: number;
  archived_at: string | null;
  created_at: string;
  balance_cents: Money;
}

export interface FinanceTitle {
  id: string;
  number: number;
  direction: string;
  category: string;
  description: string;
  amount_cents: Money;
  due_date: string;
  party_kind: string;
  customer_id: string | null;
  supplier_id: string | null;
  party_name: string;
  source_kind: string;
  source_id: string | null;
  source_snapshot: string | null;
  notes: string;
  version: number;
  cancelled_at: string | null;
  created_at: string;
  order_id: string | null;
  commercial_snapshot: string | null;
  paid_cents: Money;
}

export interface FinanceEntry {
  id: string;
  account_id: string;
  title_id: string | null;
  kind: string;
  signed_cents: Money;
  amount_cents: Money | null;
  entry_date: string;
  notes: string;
  reverses_id: string | null;
  transfer_id: string | null;
  event_id: string;
  created_at: string;
  payment_method: string | null;
  occurred_at: string | null;
  payment_reference: string | null;
  employee_name: string;
  account_name: string;
  title_description: string | null;
  party_name: string | null;
  direction: string | null;
  reversed_cents: Money;
}

export interface FinanceTransfer {
  id: string;
  from_account_id: string;
  to_account_id: string;
  amount_cents: Money;
  reverses_id: string | null;
  from_name: string;
  to_name: string;
  reversed: number;
}

export interface FinanceSource {
  key: string;
  source_kind: string;
  source_id: string;
  direction: string;
  party_kind: string;
  party_id: string | null;
  party_name: string;
  reference_cents: Money;
  description: string;
}

export interface FinanceSummary {
  balance_cents: string;
  income_cents: string;
  expense_cents: string;
  net_cents: string;
  expected_in_cents: string;
  expected_out_cents: string;
}

export interface FinanceAnswer {
  accounts: FinanceAccount[];
  titles: FinanceTitle[];
  entries: FinanceEntry[];
  entries_total: number;
  transfers: FinanceTransfer[];
  sources: FinanceSource[];
  summary: FinanceSummary;
  today: string;
}

export interface FinanceEvent {
  id: string;
  entity_id: string;
  action: string;
  detail: string;
  employee_name: string;
  created_at: string;
}

export type Tab = "receivable" | "payable" | "accounts" | "cash" | "transfers" | "history";
export const pageSize = 50;

export const tabLabels: Record<Tab, string> = {
  receivable: "A receber",
  payable: "A pagar",
  accounts: "Contas",
  cash: "Caixa",
  transfers: "Transferências",
  history: "Histórico",
};

export type DialogKind =
  | "account"
  | "archive"
  | "adjust"
  | "title"
  | "edit"
  | "cancel"
  | "note"
  | "payment"
  | "reverse"
  | "transfer"
  | "transfer_reverse";

export const dialogTitles: Record<DialogKind, string> = {
  account: "Conta financeira",
  title: "Novo título",
  adjust: "Ajustar saldo",
  archive: "Arquivamento da conta",
  edit: "Corrigir título",
  cancel: "Cancelar título",
  note: "Observação no histórico",
  payment: "Liquidar título",
  reverse: "Estornar liquidação",
  transfer: "Transferência interna",
  transfer_reverse: "Estornar transferência",
};

/** The open operation and the record it concerns. */
export interface Dialog {
  kind: DialogKind;
  account?: FinanceAccount;
  title?: FinanceTitle;
  entry?: FinanceEntry;
  transfer?: FinanceTransfer;
  /** The tab a new title is created from. */
  direction?: "receivable" | "payable";
}

export interface FinanceForm {
  category: string;
  name: string;
  amount: string;
  description: string;
  due_date: string;
  entry_date: string;
  notes: string;
  reason: string;
  party_id: string;
  party_name: string;
  source: string;
  account_id: string;
  to_account_id: string;
  payment_method: string;
  occurred_local: string;
  occurred_choice: string;
  payment_reference: string;
  kind: string;
  allow_negative: boolean;
  party_kind: string;
}

/** Cents as a form's amount: reais, a comma and two digits, no grouping ("-12,05"). */
export function centsToInput(cents: Money | bigint): string {
  const value = toBigInt(cents);
  const magnitude = value < 0n ? -value : value;
  return `${value < 0n ? "-" : ""}${magnitude / 100n},${String(magnitude % 100n).padStart(2, "0")}`;
}

export const situation = (title: FinanceTitle, today: string) => titleStatus(title, today);

/** The form a dialog opens with. */
export function formFor(dialog: Dialog, today: string, now: string = nowLocalInput()): FinanceForm {
  const form: FinanceForm = {
    category: "Geral",
    name: "",
    amount: "",
    description: "",
    due_date: today,
    entry_date: today,
    notes: "",
    reason: "",
    party_id: "",
    party_name: "",
    source: "",
    account_id: "",
    to_account_id: "",
    payment_method: "",
    occurred_local: now,
    occurred_choice: "",
    payment_reference: "",
    kind: "cash",
    allow_negative: false,
    party_kind: "other",
  };
  const { kind, account, title, entry } = dialog;
  if (kind === "account" && account) {
    Object.assign(form, { name: account.name, kind: account.kind, allow_negative: account.allow_negative === 1 });
  } else if (kind === "edit" && title) {
    Object.assign(form, {
      description: title.description,
      category: title.category,
      due_date: title.due_date,
      notes: title.notes,
      amount: centsToInput(title.amount_cents),
    });
  } else if (kind === "payment" && title) {
    form.amount = centsToInput(toBigInt(title.amount_cents) - toBigInt(title.paid_cents));
  } else if (kind === "reverse" && entry) {
    form.amount = centsToInput(toBigInt(entry.amount_cents ?? 0) - toBigInt(entry.reversed_cents));
  }
  return form;
}

/** What choosing an origin in the new-title dialog does to the form. */
export function chooseSource(form: FinanceForm, source: FinanceSource | undefined): FinanceForm {
  return {
    ...form,
    source: source?.key ?? "",
    category: source?.direction === "payable" ? "Materiais" : "Serviços",
    description: source?.description ?? form.description,
    amount: source ? centsToInput(source.reference_cents) : form.amount,
    party_kind: source?.party_kind ?? "other",
    party_id: source?.party_id ?? "",
    party_name: source?.party_name ?? "",
    notes: "",
  };
}

/** The frozen approved value of an estimate title, when its snapshot holds a safe integer. */
export function frozenValue(title: FinanceTitle): number | null {
  if (title.source_kind !== "estimate" || !title.source_snapshot) return null;
  try {
    const value: unknown = (JSON.parse(title.source_snapshot) as { reference_cents?: unknown }).reference_cents;
    return typeof value === "number" && Number.isSafeInteger(value) ? value : null;
  } catch {
    return null;
  }
}

/** Whether the title amount field is read-only, and the warning of a diverging estimate title. */
export function amountRule(dialog: Dialog, form: FinanceForm, sources: readonly FinanceSource[]): { readOnly: boolean; warning: string } {
  if (dialog.kind === "title") {
    const source = sources.find((item) => item.key === form.source);
    return { readOnly: source?.source_kind === "estimate", warning: "" };
  }
  if (dialog.kind !== "edit" || !dialog.title) return { readOnly: false, warning: "" };
  const { title } = dialog;
  if (title.order_id) return { readOnly: true, warning: "" };
  if (title.source_kind !== "estimate") return { readOnly: false, warning: "" };
  const frozen = frozenValue(title);
  if (frozen === null || toBigInt(frozen) === toBigInt(title.amount_cents)) return { readOnly: true, warning: "" };
  return {
    readOnly: false,
    warning: `Título histórico divergente. A correção exige motivo e aceita somente o valor aprovado de ${formatMoney(frozen)}, respeitando os recebimentos existentes.`,
  };
}

export const categorySuggestions = (titles: readonly FinanceTitle[]) => [
  ...new Set(["Geral", "Serviços", "Peças", "Materiais", "Salários", "Aluguel", "Despesas administrativas", ...titles.map((t) => t.category)]),
];

const contains = (text: string, query: string) => normalizeSearch(text).includes(normalizeSearch(query.trim()));

export interface TitleFilter {
  direction: "receivable" | "payable";
  initialTitleId: string | null;
  from: string;
  until: string;
  situation: string;
  query: string;
  today: string;
}

const titleSearchText = foldedOnce<FinanceTitle>((title) =>
  [title.number, title.description, title.party_name, title.category].join(" "),
);

export function filterTitles(titles: readonly FinanceTitle[], filter: TitleFilter): FinanceTitle[] {
  const wanted = normalizeSearch(filter.query.trim());
  return titles.filter(
    (title) =>
      title.direction === filter.direction &&
      (!filter.initialTitleId || title.id === filter.initialTitleId) &&
      (!filter.from || title.due_date >= filter.from) &&
      (!filter.until || title.due_date <= filter.until) &&
      (!filter.situation || situation(title, filter.today) === filter.situation) &&
      (!wanted || titleSearchText(title).includes(wanted)),
  );
}

export function filterAccounts(accounts: readonly FinanceAccount[], showArchived: boolean, query: string): FinanceAccount[] {
  return accounts.filter((account) => (showArchived || !account.archived_at) && contains(account.name, query));
}

export function filterTransfers(transfers: readonly FinanceTransfer[], accountId: string, query: string): FinanceTransfer[] {
  return transfers.filter(
    (transfer) =>
      (!accountId || transfer.from_account_id === accountId || transfer.to_account_id === accountId) &&
      contains(`${transfer.from_name} ${transfer.to_name}`, query),
  );
}

export const notesRequired = "Informe um motivo ou observação com pelo menos 3 caracteres.";
const needsNotes = new Set(["account_adjust", "title_cancel", "title_note", "payment", "payment_reverse", "transfer", "transfer_reverse"]);

export const operatorRequired = "Selecione o funcionário responsável.";
export const accountRequired = "Selecione uma conta.";
export const fieldRequired = "Campo obrigatório.";

/** The fields a dialog marks required, in the order it shows them, each with its sentence when empty. */
export function requiredFields(dialog: Dialog, form: FinanceForm, answer: FinanceAnswer): [keyof FinanceForm, string][] {
  const notes: [keyof FinanceForm, string] = ["notes", notesRequired];
  const payment: [keyof FinanceForm, string][] = [
    ["occurred_local", fieldRequired],
    ["payment_method", "Selecione a forma de pagamento."],
    notes,
  ];
  const title: [keyof FinanceForm, string][] = [
    ["description", fieldRequired],
    ["category", fieldRequired],
    ["amount", fieldRequired],
    ["due_date", fieldRequired],
  ];
  switch (dialog.kind) {
    case "account":
      return [["name", fieldRequired]];
    case "archive":
      return [];
    case "adjust":
      return [["amount", fieldRequired], ["entry_date", fieldRequired], notes];
    case "title": {
      const source = answer.sources.some((item) => item.key === form.source);
      const party: [keyof FinanceForm, string][] = source
        ? []
        : form.party_kind === "other"
          ? [["party_name", fieldRequired]]
          : [["party_id", "Selecione o cadastro vinculado."]];
      return [...party, ...title];
    }
    case "edit":
      return [...title, ["reason", fieldRequired]];
    case "cancel":
    case "note":
      return [notes];
    case "payment":
      return [["account_id", accountRequired], ["amount", fieldRequired], ...payment];
    case "reverse":
      return [["amount", fieldRequired], ...payment];
    case "transfer":
      return [["account_id", accountRequired], ["to_account_id", accountRequired], ["amount", fieldRequired], ["entry_date", fieldRequired], notes];
    case "transfer_reverse":
      return [["entry_date", fieldRequired], notes];
  }
}

function checkedDate(field: keyof FinanceForm, text: string): string {
  if (!isCivilDate(text)) throw new FieldRefusal(field, invalidDate);
  return text;
}

const cents = (text: string, signed = false) => readField("amount", () => toWireNumber(parseMoney(text, signed)));

/**
 * The `change_finance` command of the open dialog, with a new request id; throws the sentence of
 * the first rule the form breaks.
 */
export function buildFinanceCommand(
  answer: FinanceAnswer | null,
  dialog: Dialog | null,
  form: FinanceForm,
  operator: string,
  now: Date = new Date(),
): ChangeEnvelope {
  if (!answer || !dialog) throw new Error("Atualize os dados.");
  if (!operator) throw new FieldRefusal("operator", operatorRequired);
  for (const [field, sentence] of requiredFields(dialog, form, answer)) {
    const value = form[field];
    if (typeof value === "string" && value.trim() === "") throw new FieldRefusal(field, sentence);
  }
  /** An account the form names by `field`, or one of the record's. */
  const account = (id: string, field?: keyof FinanceForm) => {
    const found = answer.accounts.find((item) => item.id === id);
    if (!found) throw field ? new FieldRefusal(field, accountRequired) : new Error(accountRequired);
    return found;
  };
  const payment = () =>
    readField("occurred_local", () => buildPaymentFields(form.occurred_local, form.payment_method, form.payment_reference, form.occurred_choice, now));
  let action: string;
  let entityId: string | null = null;
  let expectedVersion: number | null = null;
  let payload: Record<string, unknown>;
  const { kind } = dialog;
  if (kind === "account") {
    action = "account_save";
    entityId = dialog.account?.id ?? null;
    expectedVersion = dialog.account?.version ?? null;
    payload = {
      name: form.name.trim(),
      kind: form.kind,
      allow_negative: form.allow_negative,
      opening_cents: dialog.account || !form.amount.trim() ? 0 : cents(form.amount, true),
      entry_date: form.entry_date,
      notes: form.notes,
    };
  } else if (kind === "archive") {
    const target = dialog.account!;
    action = "account_archive";
    entityId = target.id;
    expectedVersion = target.version;
    payload = { archived: !target.archived_at };
  } else if (kind === "adjust") {
    const target = dialog.account!;
    action = "account_adjust";
    entityId = target.id;
    expectedVersion = target.version;
    payload = { signed_cents: cents(form.amount, true), entry_date: checkedDate("entry_date", form.entry_date), notes: form.notes };
  } else if (kind === "title") {
    const source = answer.sources.find((item) => item.key === form.source);
    action = "title_create";
    payload = {
      direction: source?.direction ?? (dialog.direction === "payable" ? "payable" : "receivable"),
      description: form.description.trim(),
      category: form.category.trim(),
      amount_cents: cents(form.amount),
      due_date: checkedDate("due_date", form.due_date),
      party_kind: source?.party_kind ?? form.party_kind,
      party_id: source ? source.party_id : form.party_id || null,
      party_name: source?.party_name ?? form.party_name.trim(),
      source_kind: source?.source_kind ?? "manual",
      source_id: source?.key ?? null,
      notes: form.notes,
    };
  } else if (kind === "edit" || kind === "cancel" || kind === "note") {
    const target = dialog.title!;
    entityId = target.id;
    expectedVersion = target.version;
    action = kind === "edit" ? "title_edit" : kind === "cancel" ? "title_cancel" : "title_note";
    payload =
      kind === "edit"
        ? {
            description: form.description.trim(),
            category: form.category.trim(),
            amount_cents: cents(form.amount),
            due_date: checkedDate("due_date", form.due_date),
            notes: form.notes,
            reason: form.reason,
          }
        : { notes: form.notes };
  } else if (kind === "payment") {
    const target = dialog.title!;
    action = "payment";
    entityId = target.id;
    expectedVersion = target.version;
    const into = account(form.account_id, "account_id");
    payload = {
      account_id: into.id,
      account_expected_version: into.version,
      amount_cents: cents(form.amount),
      ...payment(),
      notes: form.notes,
    };
  } else if (kind === "reverse") {
    const entry = dialog.entry!;
    const title = answer.titles.find((item) => item.id === entry.title_id);
    if (!title) throw new Error("Título não encontrado.");
    action = "payment_reverse";
    entityId = entry.id;
    payload = {
      account_expected_version: account(entry.account_id).version,
      title_expected_version: title.version,
      amount_cents: cents(form.amount),
      ...payment(),
      notes: form.notes,
    };
  } else if (kind === "transfer") {
    const from = account(form.account_id, "account_id");
    const to = account(form.to_account_id, "to_account_id");
    action = "transfer";
    entityId = from.id;
    expectedVersion = from.version;
    payload = {
      to_account_id: to.id,
      to_expected_version: to.version,
      amount_cents: cents(form.amount),
      entry_date: checkedDate("entry_date", form.entry_date),
      notes: form.notes,
    };
  } else {
    const transfer = dialog.transfer!;
    action = "transfer_reverse";
    entityId = transfer.id;
    // The money returns from the reversed transfer's destination to its origin.
    payload = {
      from_expected_version: account(transfer.to_account_id).version,
      to_expected_version: account(transfer.from_account_id).version,
      entry_date: checkedDate("entry_date", form.entry_date),
      notes: form.notes,
    };
  }
  if (needsNotes.has(action) && [...form.notes.trim()].length < 3) throw new FieldRefusal("notes", notesRequired);
  return { request_id: newRequestId(), employee_id: operator, action, entity_id: entityId, expected_version: expectedVersion, payload };
}
