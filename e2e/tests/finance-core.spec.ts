import { expect, test, type Page } from "@playwright/test";
import { startTestHost, type TestHost } from "./support/testHost";

// A test host of its own: the shared host's data stays as the shell spec expects it.
let host: TestHost;
test.beforeAll(async () => {
  host = await startTestHost("finance");
});
test.afterAll(() => host.stop());

type Answer = { status: number; body: unknown };

// One command sent by the page itself, from its own origin, as the screens send them.
const call = (page: Page, name: string, input: unknown): Promise<Answer> =>
  page.evaluate(
    async ([name, input]) => {
      const response = await fetch(`/ipc/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ input }),
      });
      return { status: response.status, body: await response.json() };
    },
    [name, input] as const,
  );

// The page's local day and the current minute written as the payment screens write it, with
// the offset of the page's zone (the core's zone too).
const localNow = (page: Page) =>
  page.evaluate(() => {
    const pad = (n: number) => String(Math.abs(n)).padStart(2, "0");
    const now = new Date();
    now.setSeconds(0, 0);
    const offset = -now.getTimezoneOffset();
    const day = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
    const sign = offset < 0 ? "-" : "+";
    const occurredAt = `${day}T${pad(now.getHours())}:${pad(now.getMinutes())}:00${sign}${pad(Math.trunc(offset / 60))}:${pad(offset % 60)}`;
    return { day, occurredAt };
  });

// A change_finance call of a new employee, under a new request id unless one is given.
const financeCaller = async (page: Page) => {
  const employee = (await call(page, "save_employee", { name: "Ana Souza", role: "", phone: "", email: "", notes: "" }))
    .body as string;
  return (action: string, entity_id: string | null, expected_version: number | null, payload: unknown,
          request_id: string = crypto.randomUUID()) =>
    call(page, "change_finance", { request_id, employee_id: employee, action, entity_id, expected_version, payload });
};

const changedId = (answer: Answer) => (answer.body as { changed_id: string }).changed_id;

// An account opened, a title created and paid with an effective time in the page's zone, a
// repetition and refusals.
test("finance changes reach the core and answer its ids and sentences", async ({ page }) => {
  await page.goto(host.url);
  const { day, occurredAt } = await localNow(page);
  const change = await financeCaller(page);
  const customer = (
    await call(page, "save_customer", { name: "Maria Cliente", document: "", phone: "", email: "", address: "", notes: "" })
  ).body as string;

  const opening = crypto.randomUUID();
  const accountPayload = { name: "Caixa", kind: "cash", allow_negative: false, opening_cents: 1000, entry_date: day, notes: "Abertura" };
  const account = await change("account_save", null, null, accountPayload, opening);
  expect(account.status).toBe(200);
  expect(await change("account_save", null, null, accountPayload, opening)).toEqual(account);
  const title = await change("title_create", null, null, {
    direction: "receivable", description: "Revisão", amount_cents: 5000, due_date: "2030-01-31",
    party_kind: "customer", party_id: customer, party_name: "", source_kind: "manual", notes: "",
  });
  expect(title.status).toBe(200);
  const titleId = changedId(title);
  const payment = {
    account_id: changedId(account), account_expected_version: 2, amount_cents: 5000, entry_date: day, notes: "Recebido",
    payment_method: "pix", occurred_at: occurredAt, payment_reference: "  E2E  ",
  };
  expect(await change("payment", titleId, 1, { ...payment, amount_cents: 5001 })).toEqual({
    status: 400, body: "Valor excede o saldo do título.",
  });
  expect(await change("payment", titleId, 1, payment)).toEqual({ status: 200, body: { changed_id: titleId } });
  expect(await change("title_cancel", titleId, 2, { notes: "Desistiu" })).toEqual({
    status: 400, body: "Estorne as liquidações antes de cancelar o título.",
  });
  expect(await change("Payment", titleId, 2, payment)).toEqual({ status: 400, body: "Operação financeira desconhecida." });
});

// The other actions: an adjustment, a transfer between two accounts, a title edited and noted,
// archiving at a zero balance; records that do not exist answer their sentences. (The host keeps
// one data folder for the whole run: account names differ from the first test's.)
test("every finance action answers through the test host", async ({ page }) => {
  await page.goto(host.url);
  const { day } = await localNow(page);
  const change = await financeCaller(page);
  const open = async (name: string, opening_cents: number) =>
    changedId(await change("account_save", null, null, { name, kind: "bank", allow_negative: false, opening_cents, entry_date: day, notes: "Abertura" }));
  const ok = (id: string) => ({ status: 200, body: { changed_id: id } });
  const refused = (sentence: string) => ({ status: 400, body: sentence });

  const cash = await open("Cofre", 1000);
  const bank = await open("Conta PJ", 0);
  expect(await change("account_adjust", cash, 2, { signed_cents: 500, entry_date: day, notes: "Conferência" })).toEqual(ok(cash));
  const transfer = { to_account_id: bank, to_expected_version: 1, entry_date: day, notes: "Depósito" };
  expect(await change("transfer", cash, 3, { ...transfer, amount_cents: 1501 })).toEqual(
    refused("Conta sem saldo suficiente, arquivada ou com limite excedido."),
  );
  expect(await change("transfer", cash, 3, { ...transfer, amount_cents: 1500 })).toEqual(ok(cash));
  expect(await change("account_archive", cash, 4, { archived: true })).toEqual(ok(cash));
  const title = changedId(await change("title_create", null, null, {
    direction: "payable", description: "Aluguel", amount_cents: 9000, due_date: "2030-01-10",
    party_kind: "other", party_name: "Imobiliária Sol", source_kind: "manual", notes: "",
  }));
  expect(await change("title_edit", title, 1, { description: "Aluguel de março", amount_cents: 9500, due_date: "2030-01-10", notes: "", reason: "Reajuste" }))
    .toEqual(ok(title));
  expect(await change("title_note", title, null, { notes: "Boleto enviado" })).toEqual(ok(title));
  const missing = crypto.randomUUID();
  expect(await change("payment_reverse", missing, null, { account_expected_version: 1, title_expected_version: 1, amount_cents: 1, entry_date: day, notes: "Estorno" }))
    .toEqual(refused("Registro financeiro não encontrado."));
  expect(await change("transfer_reverse", missing, null, { from_expected_version: 1, to_expected_version: 1, entry_date: day, notes: "Estorno" }))
    .toEqual(refused("Registro financeiro não encontrado."));
  expect(await change("order_charge", missing, 1, { due_date: "2030-01-10", notes: "Cobrança", confirmed: true })).toEqual(
    refused("OS não encontrada."),
  );
  expect(await change("transfer", bank, 2, { ...transfer, amount_cents: 1, extra: 1 })).toEqual(refused("Campos financeiros inválidos."));
});
