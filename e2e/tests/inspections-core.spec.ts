// The inspection commands through the test host as the page calls them: a reception saved,
// listed, read, completed and refused again, then seen from the employee's dialog under
// "Participação em vistorias". The file has a test host of its own on an empty data folder.
import { fileURLToPath } from "node:url";
import { expect, test } from "@playwright/test";
import { core, value } from "./support/ipc";
import { startTestHost, type TestHost } from "./support/testHost";
import { openOverview } from "./support/screens";

test.describe.configure({ mode: "serial" });

let host: TestHost;
test.beforeAll(async () => {
  host = await startTestHost("inspections");
});
test.afterAll(() => host.stop());

interface Detail {
  id: string;
  number: number;
  version: number;
  status: string;
  responsible: string;
  snapshot: { vehicle: { plate: string } } | null;
  history: { action: string; actor: string; detail: string }[];
}

const checklist = ["keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass",
  "headlights", "taillights", "tires", "accessories"].map((item_key) => ({ item_key, state: "regular", notes: "" }));

test("a reception is saved, completed and shown in the employee's inspections", async ({ page }) => {
  await page.goto(host.url);
  const customer = await value<string>(page, "save_customer", {
    name: "Maria Lima", document: "", phone: "", email: "", address: "", notes: "",
  });
  const vehicle = await value<string>(page, "save_vehicle", {
    customer_id: customer, plate: "ABC1D23", brand: "Fiat", model: "Uno", year: 2015, color: "Prata", notes: "",
  });
  const employee = await value<string>(page, "save_employee", {
    name: "Ana Souza", role: "Vistoriadora", phone: "", email: "", notes: "",
  });

  const record = {
    vehicle_id: vehicle, inspected_at: "2026-03-05T14:30", responsible: "", employee_id: employee, mileage: 42000,
    fuel: "1/2", notes: "", checklist, damages: [], photos: [],
  };
  const draft = await value<Detail>(page, "save_inspection", record);
  expect(draft).toMatchObject({ number: 1, version: 2, status: "draft", responsible: "Ana Souza" });
  expect(await core(page, "save_inspection", { ...record, fuel: "cheio" })).toEqual({ ok: false, value: "Selecione uma opção válida." });

  const list = await value<{ id: string; plate: string; vehicle: string; customer: string }[]>(page, "list_inspections");
  expect(list).toEqual([expect.objectContaining({ id: draft.id, plate: "ABC1D23", vehicle: "Fiat Uno", customer: "Maria Lima" })]);

  const transition = { id: draft.id, expected_version: draft.version, status: "completed", actor: "Ana Souza", reason: "" };
  const done = await value<Detail>(page, "transition_inspection", transition);
  expect(done.status).toBe("completed");
  expect(done.snapshot?.vehicle.plate).toBe("ABC1D23");
  expect(done.history.at(-1)).toEqual(expect.objectContaining({ action: "completed", actor: "Ana Souza", detail: "" }));
  expect(await core(page, "transition_inspection", { ...transition, expected_version: done.version })).toEqual({
    ok: false, value: "Vistoria encerrada: edição bloqueada. Registre uma nova vistoria para corrigir.",
  });
  expect(await core(page, "get_inspection", { id: "x" })).toEqual({ ok: false, value: "Identificador inválido." });

  // The employee's dialog lists the completed inspection.
  await openOverview(page, host.url);
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Funcionários/ }).click();
  await page.getByRole("button", { name: "Abrir funcionário Ana Souza" }).click();
  const dialog = page.getByRole("dialog", { name: "Editar funcionário" });
  await expect(dialog.getByRole("heading", { name: "Participação em vistorias" })).toBeVisible();
  await expect(dialog.getByText("#000001 · ABC1D23")).toBeVisible();
  await expect(dialog.getByText(/^Concluída · Ana Souza · /)).toBeVisible();
  for (const [width, height] of [[1360, 900], [900, 650]]) {
    await page.setViewportSize({ width, height });
    await dialog.getByRole("button", { name: "Abrir vistoria" }).scrollIntoViewIfNeeded();
    await page.screenshot({ path: fileURLToPath(new URL(`../screenshots/employee-inspections-${width}.png`, import.meta.url)) });
  }
});
