import { expect, test, type Page } from "@playwright/test";

import { startTestHost, type TestHost } from "./support/testHost";

// The inventory commands as the page reaches them under the test host: values, the bridge's
// decoding texts and the rules' sentences, on a data folder of their own.
test.describe.configure({ mode: "serial" });

let host: TestHost;
test.beforeAll(async () => {
  host = await startTestHost("inventory");
});
test.afterAll(() => host.stop());

type Answer = { status: number; body: any };

async function core(page: Page, name: string, args?: unknown): Promise<Answer> {
  return page.evaluate(
    async ({ name, args }) => {
      const response = await fetch(`/ipc/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: args === undefined ? "" : JSON.stringify(args),
      });
      return { status: response.status, body: await response.json() };
    },
    { name, args },
  );
}

test("stock is recorded, refused, repeated and read back through the inventory commands", async ({ page }) => {
  await page.goto(host.url);

  const empty = await core(page, "load_inventory");
  expect(empty.status).toBe(200);
  expect(empty.body).toMatchObject({ products: [], movements_total: 0, events_total: 0, events_recent_only: true });
  expect(await core(page, "change_inventory", {})).toEqual({
    status: 400,
    body: "invalid args `input` for command `change_inventory`: command change_inventory missing required key input",
  });

  const employee = await core(page, "save_employee", {
    input: { id: null, name: "Ana Estoquista", role: "", phone: "", email: "", notes: "" },
  });
  expect(employee.status).toBe(200);
  const envelope = (requestId: string, action: string, entityId: string | null, version: number | null, payload: unknown) => ({
    input: {
      request_id: requestId,
      employee_id: employee.body,
      action,
      entity_id: entityId,
      expected_version: version,
      payload,
    },
  });

  const created = await core(
    page,
    "change_inventory",
    envelope("7a000000-0000-4000-8000-000000000001", "product_save", null, null, {
      sku: "FLT-01",
      name: "Filtro de óleo",
      unit: "unit",
      minimum_milli: 2000,
    }),
  );
  expect(created.status).toBe(200);
  const productId: string = created.body.changed_id;
  expect(created.body.workspace.products).toHaveLength(1);
  expect(created.body.workspace.products[0]).toMatchObject({ sku: "FLT-01", balance_milli: 0, version: 1 });

  const entry = envelope("7a000000-0000-4000-8000-000000000002", "movement_create", productId, 1, {
    kind: "in",
    quantity_milli: 5000,
    notes: "Compra no balcão",
  });
  const entered = await core(page, "change_inventory", entry);
  expect(entered.status).toBe(200);
  expect(entered.body.workspace.products[0]).toMatchObject({ balance_milli: 5000, available_milli: 5000, version: 2 });
  expect(entered.body.workspace.movements[0]).toMatchObject({ kind: "in", employee_name: "Ana Estoquista" });

  // The same envelope again is answered from the current state with nothing applied.
  const repeated = await core(page, "change_inventory", entry);
  expect(repeated.body.changed_id).toBe(productId);
  expect(repeated.body.workspace.events_total).toBe(2);

  expect(
    await core(
      page,
      "change_inventory",
      envelope("7a000000-0000-4000-8000-000000000003", "movement_create", productId, 2, {
        kind: "out",
        quantity_milli: 5001,
        notes: "Saída para balcão",
      }),
    ),
  ).toEqual({ status: 400, body: "Saldo insuficiente. Estoque negativo não é permitido." });

  const history = await core(page, "load_inventory_history", { input: { entity_id: productId } });
  expect(history.status).toBe(200);
  expect(history.body.total).toBe(2);
  expect(history.body.events.map((event: { action: string }) => event.action)).toEqual(["movement_create", "product_save"]);
  expect(await core(page, "load_inventory", { input: { limit: 201 } })).toEqual({
    status: 400,
    body: "Página de estoque inválida.",
  });
});
