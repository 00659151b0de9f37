import { expect, test } from "@playwright/test";

type Answer = { status: number; body: unknown };

// change_finance through the test host from the page's own origin: an account opened, a title
// created and paid with an effective time in the page's zone, a repetition and refusals.
test("finance changes reach the core and answer its ids and sentences", async ({ page }) => {
  await page.goto("/");
  const answers = await page.evaluate(async () => {
    const call = async (name: string, input: unknown): Promise<Answer> => {
      const response = await fetch(`/ipc/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ input }),
      });
      return { status: response.status, body: await response.json() };
    };
    const pad = (n: number) => String(Math.abs(n)).padStart(2, "0");
    const now = new Date();
    now.setSeconds(0, 0);
    const offset = -now.getTimezoneOffset();
    const day = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
    const occurredAt = `${day}T${pad(now.getHours())}:${pad(now.getMinutes())}:00${offset < 0 ? "-" : "+"}${pad(
      Math.trunc(offset / 60),
    )}:${pad(offset % 60)}`;

    const employee = (await call("save_employee", { name: "Ana Souza", role: "", phone: "", email: "", notes: "" }))
      .body as string;
    const customer = (
      await call("save_customer", { name: "Maria Cliente", document: "", phone: "", email: "", address: "", notes: "" })
    ).body as string;
    const change = (action: string, entity_id: string | null, expected_version: number | null, payload: unknown,
                    request_id: string = crypto.randomUUID()) =>
      call("change_finance", { request_id, employee_id: employee, action, entity_id, expected_version, payload });

    const opening = crypto.randomUUID();
    const accountPayload = { name: "Caixa", kind: "cash", allow_negative: false, opening_cents: 1000, entry_date: day, notes: "Abertura" };
    const account = await change("account_save", null, null, accountPayload, opening);
    const repeated = await change("account_save", null, null, accountPayload, opening);
    const accountId = (account.body as { changed_id: string }).changed_id;
    const title = await change("title_create", null, null, {
      direction: "receivable", description: "Revisão", amount_cents: 5000, due_date: "2030-01-31",
      party_kind: "customer", party_id: customer, party_name: "", source_kind: "manual", notes: "",
    });
    const titleId = (title.body as { changed_id: string }).changed_id;
    const payment = {
      account_id: accountId, account_expected_version: 2, amount_cents: 5000, entry_date: day, notes: "Recebido",
      payment_method: "pix", occurred_at: occurredAt, payment_reference: "  E2E  ",
    };
    return {
      account,
      repeated,
      title,
      overpaid: await change("payment", titleId, 1, { ...payment, amount_cents: 5001 }),
      paid: await change("payment", titleId, 1, payment),
      cancelled: await change("title_cancel", titleId, 2, { notes: "Desistiu" }),
      unknown: await change("Payment", titleId, 2, payment),
      titleId,
    };
  });
  expect(answers.account.status).toBe(200);
  expect(answers.repeated).toEqual(answers.account);
  expect(answers.title.status).toBe(200);
  expect(answers.overpaid).toEqual({ status: 400, body: "Valor excede o saldo do título." });
  expect(answers.paid).toEqual({ status: 200, body: { changed_id: answers.titleId } });
  expect(answers.cancelled).toEqual({ status: 400, body: "Estorne as liquidações antes de cancelar o título." });
  expect(answers.unknown).toEqual({ status: 400, body: "Operação financeira desconhecida." });
});

// The other actions through the test host: an adjustment, a transfer between two accounts, a title
// edited and noted, archiving at a zero balance; records that do not exist answer their sentences.
// (The host keeps one data folder for the whole run: account names differ from the first test.)
test("every finance action answers through the test host", async ({ page }) => {
  await page.goto("/");
  const answers = await page.evaluate(async () => {
    const call = async (name: string, input: unknown): Promise<Answer> => {
      const response = await fetch(`/ipc/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ input }),
      });
      return { status: response.status, body: await response.json() };
    };
    const pad = (n: number) => String(n).padStart(2, "0");
    const now = new Date();
    const day = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
    const employee = (await call("save_employee", { name: "Ana Souza", role: "", phone: "", email: "", notes: "" }))
      .body as string;
    const change = (action: string, entity_id: string | null, expected_version: number | null, payload: unknown) =>
      call("change_finance", { request_id: crypto.randomUUID(), employee_id: employee, action, entity_id, expected_version, payload });
    const open = async (name: string, opening_cents: number) =>
      ((await change("account_save", null, null, { name, kind: "bank", allow_negative: false, opening_cents, entry_date: day, notes: "Abertura" }))
        .body as { changed_id: string }).changed_id;

    const cash = await open("Cofre", 1000);
    const bank = await open("Conta PJ", 0);
    const adjusted = await change("account_adjust", cash, 2, { signed_cents: 500, entry_date: day, notes: "Conferência" });
    const transfer = { to_account_id: bank, to_expected_version: 1, entry_date: day, notes: "Depósito" };
    const overdrawn = await change("transfer", cash, 3, { ...transfer, amount_cents: 1501 });
    const moved = await change("transfer", cash, 3, { ...transfer, amount_cents: 1500 });
    const archived = await change("account_archive", cash, 4, { archived: true });
    const title = ((await change("title_create", null, null, {
      direction: "payable", description: "Aluguel", amount_cents: 9000, due_date: "2030-01-10",
      party_kind: "other", party_name: "Imobiliária Sol", source_kind: "manual", notes: "",
    })).body as { changed_id: string }).changed_id;
    const missing = crypto.randomUUID();
    return {
      cash,
      title,
      adjusted,
      overdrawn,
      moved,
      archived,
      edited: await change("title_edit", title, 1, { description: "Aluguel de março", amount_cents: 9500, due_date: "2030-01-10", notes: "", reason: "Reajuste" }),
      noted: await change("title_note", title, null, { notes: "Boleto enviado" }),
      reversal: await change("payment_reverse", missing, null, { account_expected_version: 1, title_expected_version: 1, amount_cents: 1, entry_date: day, notes: "Estorno" }),
      transferReversal: await change("transfer_reverse", missing, null, { from_expected_version: 1, to_expected_version: 1, entry_date: day, notes: "Estorno" }),
      charge: await change("order_charge", missing, 1, { due_date: "2030-01-10", notes: "Cobrança", confirmed: true }),
      undecodable: await change("transfer", bank, 2, { ...transfer, amount_cents: 1, extra: 1 }),
    };
  });
  expect(answers.adjusted).toEqual({ status: 200, body: { changed_id: answers.cash } });
  expect(answers.overdrawn).toEqual({ status: 400, body: "Conta sem saldo suficiente, arquivada ou com limite excedido." });
  expect(answers.moved).toEqual({ status: 200, body: { changed_id: answers.cash } });
  expect(answers.archived).toEqual({ status: 200, body: { changed_id: answers.cash } });
  expect(answers.edited).toEqual({ status: 200, body: { changed_id: answers.title } });
  expect(answers.noted).toEqual({ status: 200, body: { changed_id: answers.title } });
  expect(answers.reversal).toEqual({ status: 400, body: "Registro financeiro não encontrado." });
  expect(answers.transferReversal).toEqual({ status: 400, body: "Registro financeiro não encontrado." });
  expect(answers.charge).toEqual({ status: 400, body: "OS não encontrada." });
  expect(answers.undecodable).toEqual({ status: 400, body: "Campos financeiros inválidos." });
});
