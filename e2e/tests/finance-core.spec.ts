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
