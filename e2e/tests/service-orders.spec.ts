// The service-order commands and the production board through the test host, as the page calls
// them: an order opened for a registered vehicle, a task added, placed on the board and
// blocked, the order read back and listed, and the refusals the page shows as they are.
import { expect, test, type Page } from "@playwright/test";
import { core } from "./support/core";
import { startTestHost, type TestHost } from "./support/testHost";

let host: TestHost;
test.beforeAll(async () => {
  host = await startTestHost("service-orders");
});
test.afterAll(() => host.stop());

/** The value of a command given `input`; a refusal fails the test with its sentence. */
async function value(page: Page, name: string, input?: unknown): Promise<any> {
  const answer = await core<any>(page, name, input === undefined ? {} : { input });
  expect(answer, `${name}: ${JSON.stringify(answer.value)}`).toMatchObject({ ok: true });
  return answer.value;
}

const id = (serial: number) => `00000000-0000-4000-8000-${serial.toString().padStart(12, "0")}`;
const idOf = (saved: any): string => (typeof saved === "string" ? saved : saved.id);

test("an order is opened, changed, read, listed and moved on the board", async ({ page }) => {
  await page.goto(host.url);
  const customer = idOf(
    await value(page, "save_customer", { id: null, name: "Marta Quintela", document: "", phone: "", email: "", address: "", notes: "" }),
  );
  const vehicle = idOf(
    await value(page, "save_vehicle", {
      id: null, customer_id: customer, plate: "ABC1D23", brand: "Fiat", model: "Uno", year: 2010, color: "", notes: "",
    }),
  );
  const employee = idOf(
    await value(page, "save_employee", { id: null, name: "Rui Damasceno", role: "", phone: "", email: "", notes: "" }),
  );

  const created = await value(page, "create_service_order", {
    request_id: id(1), customer_id: customer, vehicle_id: vehicle, due_date: "2026-04-10", notes: "Barulho ao frear",
  });
  expect(created).toMatchObject({ number: 1, status: "draft", version: 1, tasks: [], source_snapshot: null });
  expect(created.finance).toMatchObject({ status: expect.any(String) });
  const order = created.id as string;

  // The same request again answers the same order and writes nothing.
  const again = await value(page, "create_service_order", {
    request_id: id(1), customer_id: customer, vehicle_id: vehicle, due_date: "2026-04-10", notes: "Barulho ao frear",
  });
  expect(again.id).toBe(order);

  const change = (version: number, request: number, action: string, payload: unknown, source?: string) =>
    core<any>(page, "change_service_order", { input: {
      id: order, expected_version: version, request_id: id(request), employee_id: employee, action, payload,
      ...(source === undefined ? {} : { source }),
    } });
  const task = {
    id: id(100), description: "Trocar pastilhas", specialty: "brakes", employee_id: employee, priority: "urgent",
    status: "pending", due_date: "", notes: "",
  };
  const withTask = await change(1, 2, "task", task);
  expect(withTask.ok).toBe(true);
  expect(withTask.value.tasks).toMatchObject([{ id: id(100), employee_name: "Rui Damasceno", status: "pending" }]);

  // Refusals come back as the sentences the page shows.
  expect(await change(1, 3, "note", { notes: "atrasada" })).toEqual({
    ok: false, value: "A OS foi alterada. Reabra a ficha antes de salvar.",
  });
  expect(await change(2, 3, "Task", task)).toEqual({ ok: false, value: "Operação de OS inválida." });

  const placed = await change(2, 4, "task_stage", { task_id: id(100), stage_code: "diagnosis" }, "production");
  expect(placed, JSON.stringify(placed.value)).toMatchObject({ ok: true });
  const blocked = await change(3, 5, "task_block", { task_id: id(100), reason: "technical", notes: "Aguardando scanner" }, "production");
  expect(blocked, JSON.stringify(blocked.value)).toMatchObject({ ok: true });

  const document = await value(page, "get_service_order", { id: order });
  expect(document.version).toBe(4);
  expect(document.events.map((event: { action: string }) => event.action)).toEqual([
    "created", "task", "task_stage", "task_block",
  ]);
  expect(await core(page, "get_service_order", { input: { id: order.toUpperCase() } })).toEqual({ ok: false, value: "OS não encontrada." });

  const list = await value(page, "list_service_orders");
  expect(list).toMatchObject([{ id: order, number: 1, customer: "Marta Quintela", plate: "ABC1D23", estimate_number: null }]);
  expect(await value(page, "list_approved_order_sources")).toEqual([]);

  const board = await value(page, "load_production_board", { view: "tasks", columns: "stage", today: "2026-04-10" });
  expect(board).toMatchObject({ total: 1, counts: { diagnosis: 1 }, available: { orders: 1, tasks: 1, specialties: ["brakes"] } });
  expect(board.columns.diagnosis[0]).toMatchObject({ id: id(100), block_reason: "technical", effective_due: "2026-04-10" });
  expect(await core(page, "load_production_board", { input: { view: "tasks" } })).toEqual({
    ok: false, value: "Informe a data local para os prazos.",
  });
});
