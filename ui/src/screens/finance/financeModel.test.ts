// The finance screen's model: the command each dialog builds, the amount rules of the title
// dialogs, the situations and the lists the page filters itself.
import { describe, expect, it, vi } from "vitest";
import {
  amountRule,
  buildFinanceCommand,
  centsToInput,
  chooseSource,
  filterTitles,
  formFor,
  situation,
  type Dialog,
  type FinanceAccount,
  type FinanceAnswer,
  type FinanceEntry,
  type FinanceForm,
  type FinanceSource,
  type FinanceTitle,
  type FinanceTransfer,
  type TitleFilter,
} from "./financeModel";

vi.stubEnv("TZ", "America/Sao_Paulo");

const now = new Date("2026-03-10T15:00:00-03:00");
const account = (id: string, version: number, change: Partial<FinanceAccount> = {}): FinanceAccount => ({
  id,
  name: `Conta ${id}`,
  kind: "bank",
  allow_negative: 0,
  version,
  archived_at: null,
  created_at: "2026-01-01T00:00:00.000Z",
  balance_cents: 10000,
  ...change,
});
const title = (change: Partial<FinanceTitle> = {}): FinanceTitle => ({
  id: "t1",
  number: 7,
  direction: "receivable",
  category: "Serviços",
  description: "Revisão",
  amount_cents: 50000,
  due_date: "2026-03-20",
  party_kind: "other",
  customer_id: null,
  supplier_id: null,
  party_name: "João",
  source_kind: "manual",
  source_id: null,
  source_snapshot: null,
  notes: "",
  version: 3,
  cancelled_at: null,
  created_at: "2026-01-01T00:00:00.000Z",
  order_id: null,
  commercial_snapshot: null,
  paid_cents: 20000,
  ...change,
});
const entry: FinanceEntry = {
  id: "en1",
  account_id: "a1",
  title_id: "t1",
  kind: "payment",
  signed_cents: 20000,
  amount_cents: 20000,
  entry_date: "2026-03-01",
  notes: "Recebido",
  reverses_id: null,
  transfer_id: null,
  event_id: "ev1",
  created_at: "2026-03-01T12:00:00.000Z",
  payment_method: "pix",
  occurred_at: "2026-03-01T09:00:00-03:00",
  payment_reference: "",
  employee_name: "Ana",
  account_name: "Conta a1",
  title_description: "Revisão",
  party_name: "João",
  direction: "receivable",
  reversed_cents: 5000,
};
const transfer: FinanceTransfer = {
  id: "tr1",
  from_account_id: "a1",
  to_account_id: "a2",
  amount_cents: 2500,
  reverses_id: null,
  from_name: "Conta a1",
  to_name: "Conta a2",
  reversed: 0,
};
const estimateSource: FinanceSource = {
  key: "rev1",
  source_kind: "estimate",
  source_id: "est1",
  direction: "receivable",
  party_kind: "customer",
  party_id: "c1",
  party_name: "Maria",
  reference_cents: 123456,
  description: "Orçamento 000012 / revisão 2",
};
const answer: FinanceAnswer = {
  accounts: [account("a1", 5), account("a2", 9)],
  titles: [title()],
  entries: [entry],
  entries_total: 1,
  transfers: [transfer],
  sources: [estimateSource],
  summary: { balance_cents: "0", income_cents: "0", expense_cents: "0", net_cents: "0", expected_in_cents: "0", expected_out_cents: "0" },
  today: "2026-03-10",
};

const withForm = (dialog: Dialog, change: Partial<FinanceForm>) => ({ ...formFor(dialog, answer.today, "2026-03-10T14:30"), ...change });
const command = (dialog: Dialog, change: Partial<FinanceForm> = {}) => {
  const { request_id, ...rest } = buildFinanceCommand(answer, dialog, withForm(dialog, change), "e1", now);
  expect(request_id).toMatch(/^[0-9a-f-]{36}$/);
  return rest;
};
const paid = { payment_method: "pix", payment_reference: " PIX 1 ", notes: "Recebido no balcão" };
const paymentKeys = {
  entry_date: "2026-03-10",
  occurred_at: "2026-03-10T14:30:00-03:00",
  payment_method: "pix",
  payment_reference: "PIX 1",
};

describe("buildFinanceCommand", () => {
  it.each<[string, Dialog, Partial<FinanceForm>, object]>([
    [
      "a new account, opening left empty",
      { kind: "account" },
      { name: " Caixa ", notes: "" },
      { action: "account_save", entity_id: null, expected_version: null, payload: { name: "Caixa", kind: "cash", allow_negative: false, opening_cents: 0, entry_date: "2026-03-10", notes: "" } },
    ],
    [
      "a new account with a negative opening",
      { kind: "account" },
      { name: "Banco", kind: "bank", allow_negative: true, amount: "-10,5", notes: "Saldo herdado" },
      { action: "account_save", payload: { name: "Banco", kind: "bank", allow_negative: true, opening_cents: -1050, entry_date: "2026-03-10", notes: "Saldo herdado" } },
    ],
    [
      "an account edited, opening always 0",
      { kind: "account", account: account("a1", 5) },
      { amount: "99" },
      { action: "account_save", entity_id: "a1", expected_version: 5, payload: { name: "Conta a1", kind: "bank", allow_negative: false, opening_cents: 0, entry_date: "2026-03-10", notes: "" } },
    ],
    [
      "an archived account restored",
      { kind: "archive", account: account("a1", 5, { archived_at: "2026-02-01" }) },
      {},
      { action: "account_archive", entity_id: "a1", expected_version: 5, payload: { archived: false } },
    ],
    [
      "an adjustment",
      { kind: "adjust", account: account("a2", 9) },
      { amount: "-3,00", notes: "Conferência" },
      { action: "account_adjust", entity_id: "a2", expected_version: 9, payload: { signed_cents: -300, entry_date: "2026-03-10", notes: "Conferência" } },
    ],
    [
      "a manual payable title",
      { kind: "title", direction: "payable" },
      { description: " Aluguel ", amount: "1500", party_name: " Imobiliária ", due_date: "2026-04-05" },
      {
        action: "title_create",
        entity_id: null,
        expected_version: null,
        payload: { direction: "payable", description: "Aluguel", category: "Geral", amount_cents: 150000, due_date: "2026-04-05", party_kind: "other", party_id: null, party_name: "Imobiliária", source_kind: "manual", source_id: null, notes: "" },
      },
    ],
    [
      "a title from an estimate source",
      { kind: "title", direction: "receivable" },
      chooseSource(formFor({ kind: "title" }, "2026-03-10"), estimateSource),
      {
        action: "title_create",
        payload: { direction: "receivable", description: "Orçamento 000012 / revisão 2", category: "Serviços", amount_cents: 123456, due_date: "2026-03-10", party_kind: "customer", party_id: "c1", party_name: "Maria", source_kind: "estimate", source_id: "rev1", notes: "" },
      },
    ],
    [
      "a title corrected",
      { kind: "edit", title: title() },
      { reason: "Valor errado", amount: "450,00" },
      { action: "title_edit", entity_id: "t1", expected_version: 3, payload: { description: "Revisão", category: "Serviços", amount_cents: 45000, due_date: "2026-03-20", notes: "", reason: "Valor errado" } },
    ],
    ["a title cancelled", { kind: "cancel", title: title() }, { notes: "Duplicado" }, { action: "title_cancel", entity_id: "t1", expected_version: 3, payload: { notes: "Duplicado" } }],
    ["a note", { kind: "note", title: title() }, { notes: "Ligar amanhã" }, { action: "title_note", entity_id: "t1", expected_version: 3, payload: { notes: "Ligar amanhã" } }],
    [
      "a payment of what is left",
      { kind: "payment", title: title() },
      { account_id: "a2", ...paid },
      { action: "payment", entity_id: "t1", expected_version: 3, payload: { account_id: "a2", account_expected_version: 9, amount_cents: 30000, ...paymentKeys, notes: "Recebido no balcão" } },
    ],
    [
      "a reversal of what is not reversed yet",
      { kind: "reverse", entry },
      paid,
      { action: "payment_reverse", entity_id: "en1", expected_version: null, payload: { account_expected_version: 5, title_expected_version: 3, amount_cents: 15000, ...paymentKeys, notes: "Recebido no balcão" } },
    ],
    [
      "a transfer",
      { kind: "transfer" },
      { account_id: "a1", to_account_id: "a2", amount: "25", notes: "Sangria" },
      { action: "transfer", entity_id: "a1", expected_version: 5, payload: { to_account_id: "a2", to_expected_version: 9, amount_cents: 2500, entry_date: "2026-03-10", notes: "Sangria" } },
    ],
    [
      "a transfer reversed: the money leaves the destination",
      { kind: "transfer_reverse", transfer },
      { notes: "Lançada errada" },
      { action: "transfer_reverse", entity_id: "tr1", expected_version: null, payload: { from_expected_version: 9, to_expected_version: 5, entry_date: "2026-03-10", notes: "Lançada errada" } },
    ],
  ])("builds %s", (_case, dialog, change, expected) => {
    const built = command(dialog, change);
    expect(built).toEqual({ employee_id: "e1", entity_id: null, expected_version: null, ...expected });
    expect(JSON.stringify(built.payload)).toBe(JSON.stringify((expected as { payload: object }).payload));
  });

  it.each<[string, Dialog | null, Partial<FinanceForm>, string, string?]>([
    ["no dialog", null, {}, "Atualize os dados."],
    ["no operator", { kind: "note", title: title() }, { notes: "Ligar" }, "Selecione o funcionário responsável.", ""],
    ["short notes", { kind: "cancel", title: title() }, { notes: " ab " }, "Informe um motivo ou observação com pelo menos 3 caracteres."],
    ["an unknown account", { kind: "payment", title: title() }, { account_id: "zz", ...paid }, "Selecione uma conta."],
    ["a title not loaded", { kind: "reverse", entry: { ...entry, title_id: "gone" } }, paid, "Título não encontrado."],
    ["three decimals", { kind: "transfer" }, { account_id: "a1", to_account_id: "a2", amount: "1,005", notes: "Sangria" }, "Informe número positivo com até 2 casas, sem separador de milhar."],
    ["a zero amount", { kind: "payment", title: title() }, { account_id: "a1", ...paid, amount: "0" }, "Informe valor positivo, com até duas casas decimais e dentro do limite."],
    ["no method", { kind: "payment", title: title() }, { account_id: "a1", notes: "Recebido" }, "Selecione a forma de pagamento."],
    ["a future minute", { kind: "payment", title: title() }, { account_id: "a1", ...paid, occurred_local: "2026-03-10T15:01" }, "Pagamento não pode ter data/hora futura."],
    ["a bad due date", { kind: "edit", title: title() }, { due_date: "2026-02-30", reason: "x" }, "Informe uma data válida."],
  ])("refuses %s", (_case, dialog, change, sentence, operator = "e1") => {
    const form = dialog ? withForm(dialog, change) : formFor({ kind: "note" }, answer.today);
    expect(() => buildFinanceCommand(answer, dialog, form, operator, now)).toThrow(sentence);
  });
});

describe("amountRule", () => {
  const editing = (change: Partial<FinanceTitle>) => amountRule({ kind: "edit", title: title(change) }, formFor({ kind: "note" }, "2026-03-10"), []);
  it.each<[string, Partial<FinanceTitle>, boolean, boolean]>([
    ["a manual title", {}, false, false],
    ["a title linked to an order", { order_id: "o1" }, true, false],
    ["an estimate title at its frozen value", { source_kind: "estimate", source_snapshot: '{"reference_cents":50000}' }, true, false],
    ["an estimate title with no readable value", { source_kind: "estimate", source_snapshot: '{"reference_cents":"x"}' }, true, false],
    ["an estimate title that diverges", { source_kind: "estimate", source_snapshot: '{"reference_cents":40000}' }, false, true],
  ])("for %s", (_case, change, readOnly, warns) => {
    const rule = editing(change);
    expect(rule.readOnly).toBe(readOnly);
    expect(rule.warning !== "").toBe(warns);
  });

  it("warns with the approved value and keeps a new title from an estimate read-only", () => {
    expect(editing({ source_kind: "estimate", source_snapshot: '{"reference_cents":40000}' }).warning).toBe(
      "Título histórico divergente. A correção exige motivo e aceita somente o valor aprovado de R$ 400,00, respeitando os recebimentos existentes.",
    );
    const form = chooseSource(formFor({ kind: "title" }, "2026-03-10"), estimateSource);
    expect(amountRule({ kind: "title" }, form, [estimateSource]).readOnly).toBe(true);
    expect(amountRule({ kind: "title" }, { ...form, source: "" }, [estimateSource]).readOnly).toBe(false);
  });
});

describe("titles on the page", () => {
  it("calls a partly paid title past due overdue, and a fully paid one paid", () => {
    expect(situation(title({ due_date: "2026-03-01" }), "2026-03-10")).toBe("overdue");
    expect(situation(title(), "2026-03-10")).toBe("partial");
    expect(situation(title({ paid_cents: 50000, due_date: "2026-03-01" }), "2026-03-10")).toBe("paid");
    expect(situation(title({ paid_cents: 0, cancelled_at: "x" }), "2026-03-10")).toBe("cancelled");
  });

  it("filters by side, period, situation and folded text", () => {
    const titles = [
      title(),
      title({ id: "t2", number: 8, direction: "payable", description: "Peças" }),
      title({ id: "t3", number: 9, description: "Alinhamento", party_name: "José Açaí", due_date: "2026-05-01", paid_cents: 0 }),
    ];
    const base: TitleFilter = { direction: "receivable", initialTitleId: null, from: "", until: "", situation: "", query: "", today: "2026-03-10" };
    const ids = (change: Partial<TitleFilter>) => filterTitles(titles, { ...base, ...change }).map((t) => t.id);
    expect(ids({})).toEqual(["t1", "t3"]);
    expect(ids({ direction: "payable" })).toEqual(["t2"]);
    expect(ids({ query: " acai " })).toEqual(["t3"]);
    expect(ids({ query: "9" })).toEqual(["t3"]);
    expect(ids({ until: "2026-04-01" })).toEqual(["t1"]);
    expect(ids({ situation: "open" })).toEqual(["t3"]);
    expect(ids({ initialTitleId: "t3" })).toEqual(["t3"]);
  });

  it("writes cents as the amount field takes them", () => {
    expect(centsToInput(123456)).toBe("1234,56");
    expect(centsToInput("-5")).toBe("-0,05");
    expect(formFor({ kind: "payment", title: title() }, "2026-03-10").amount).toBe("300,00");
    expect(formFor({ kind: "reverse", entry }, "2026-03-10").amount).toBe("150,00");
  });
});
