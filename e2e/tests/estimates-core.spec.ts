import { expect, test, type APIRequestContext } from "@playwright/test";
import { startTestHost, type TestHost } from "./support/testHost";

// A test host of its own: the shared host's data stays as the shell spec expects it.
let host: TestHost;
test.beforeAll(async () => {
  host = await startTestHost("estimates");
});
test.afterAll(() => host.stop());

// The estimate commands answer through the test host with the core's values and sentences.
type Answer = { status: number; body: any };

function caller(request: APIRequestContext, origin: string) {
  return async (name: string, input?: unknown): Promise<Answer> => {
    const response = await request.post(`${host.url}/ipc/${name}`, {
      headers: { Origin: origin, "Content-Type": "application/json" },
      data: input === undefined ? {} : { input },
    });
    return { status: response.status(), body: await response.json() };
  };
}

test("an estimate is saved, issued, approved, revised and listed through the host", async ({ request }) => {
  const call = caller(request, host.url);
  const customer = await call("save_customer", {
    name: "Cliente Orçamento", document: "", phone: "", email: "", address: "", notes: "",
  });
  const vehicle = await call("save_vehicle", {
    customer_id: customer.body, plate: "EST1A23", brand: "Fiat", model: "Argo", year: 2022, color: "", notes: "",
  });
  const employee = await call("save_employee", { name: "Rita Alves", role: "", phone: "", email: "", notes: "" });
  expect([customer.status, vehicle.status, employee.status]).toEqual([200, 200, 200]);

  const input = {
    id: null, expected_version: null, customer_id: customer.body, vehicle_id: vehicle.body,
    employee_id: employee.body, inspection_id: null, issue_date: "2026-03-02", valid_until: "2026-03-17",
    notes: "", conditions: "", discount_kind: "percent", discount_value: 1000,
    items: [{ category: "parts", category_label: "", description: "Pastilha", unit: "unit",
              quantity_milli: 1000, price_cents: 12345, cost_cents: null, notes: "" }],
  };
  const draft = await call("save_estimate", input);
  expect(draft.status, JSON.stringify(draft.body)).toBe(200);
  expect(draft.body.status).toBe("draft");
  expect(draft.body.totals.discount).toBe(1235);
  expect(draft.body.totals.margin_bps).toBe("10000");

  const act = (detail: any, action: string) => ({
    id: detail.id, expected_version: detail.version, action, employee_id: employee.body,
    occurred_at: "2026-03-03T10:15", representative: "Cliente", channel: "phone", notes: "", reference: "",
  });
  const issued = await call("act_estimate", act(draft.body, "issued"));
  expect(issued.body.snapshot.totals.total).toBe(11110);
  const stale = await call("act_estimate", act(draft.body, "approved"));
  expect(stale).toEqual({ status: 400, body: "Revisão atualizada em outra janela. Reabra o orçamento." });
  const approved = await call("act_estimate", act(issued.body, "approved"));
  expect(approved.body.decisions[0].representative).toBe("Cliente");

  const revised = await call("revise_estimate", { id: approved.body.id, expected_version: approved.body.version });
  expect(revised.body.revision).toBe(2);
  const read = await call("get_estimate", { id: approved.body.id });
  expect(read.body.revisions.map((r: any) => r.status)).toEqual(["draft", "approved"]);

  const list = await call("list_estimates");
  expect(list.body[0]).toMatchObject({ id: revised.body.id, revision: 2, status: "draft", vehicle: "Fiat Argo", total: 11110 });
  expect(await call("save_estimate", { ...input, discount_text: "10,00" })).toEqual({
    status: 400,
    body: "invalid args `input` for command `save_estimate`: unknown field `discount_text`, expected one of `id`, " +
      "`expected_version`, `customer_id`, `vehicle_id`, `employee_id`, `inspection_id`, `issue_date`, `valid_until`, " +
      "`notes`, `conditions`, `discount_kind`, `discount_value`, `items`",
  });
});
