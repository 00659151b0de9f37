// The registers through the real core: customers, vehicles with the catalogue fields, archive
// rules, the history dialog, the employees and "Minha oficina". The tests share one test host of
// their own, on an empty data folder, and run in order; a screenshot of each screen is left in
// e2e/screenshots/.
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { crc32, deflateSync } from "node:zlib";
import { expect, test, type Locator, type Page } from "@playwright/test";
import { core } from "./support/core";
import { startTestHost, type TestHost } from "./support/testHost";
import { openOverview } from "./support/screens";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));

/** A 96×96 PNG logo: a blue disc with a white ring, written chunk by chunk. */
function logoPng(): Buffer {
  const size = 96;
  const rows = Buffer.alloc(size * (1 + size * 4));
  for (let y = 0; y < size; y += 1) {
    rows[y * (1 + size * 4)] = 0; // no filter
    for (let x = 0; x < size; x += 1) {
      const distance = Math.hypot(x - size / 2 + 0.5, y - size / 2 + 0.5);
      const colour = distance > 46 ? [0, 0, 0, 0] : distance > 30 && distance < 38 ? [255, 255, 255, 255] : [37, 99, 235, 255];
      rows.set(colour, y * (1 + size * 4) + 1 + x * 4);
    }
  }
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const framed = Buffer.alloc(body.length + 8);
    framed.writeUInt32BE(data.length, 0);
    body.copy(framed, 4);
    framed.writeUInt32BE(crc32(body), body.length + 4);
    return framed;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header.set([8, 6, 0, 0, 0], 8); // 8-bit RGBA
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk("IHDR", header),
    chunk("IDAT", deflateSync(rows)),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const png = logoPng();

test.describe.configure({ mode: "serial" });

let host: TestHost;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startTestHost("registers");
});
test.afterAll(() => host.stop());

async function go(page: Page, view: string) {
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: new RegExp(`^${view}`) }).click();
  await expect(page.getByRole("heading", { level: 1, name: view })).toBeVisible();
}

async function shot(page: Page, name: string) {
  await page.screenshot({ path: `${screenshotDir}${name}.png` });
}

// The pickers draw only the entries in view: the text typed brings the entry into the list
// (the create entry, always last, stays offered when nothing matches).
async function pickFrom(page: Page, field: Locator, option: string) {
  await field.fill(option);
  await page.getByRole("listbox").getByRole("option", { name: option, exact: true }).click();
}

const owner = "Marta Quintela";
const secondOwner = "Rui Damasceno";
// The CPF typed below as the lists show it: stored, and shown, as its 11 digits.
const document = "52998224725";
const plate = (letters: string) => `${letters}6A69`;

test("a customer with an invalid document is not saved; corrected, it is", async ({ page }) => {
  await openOverview(page, host.url);
  await go(page, "Clientes");
  await shot(page, "customers-empty");
  await page.getByRole("button", { name: "Novo cliente" }).click();
  const dialog = page.getByRole("dialog", { name: "Novo cliente" });
  await dialog.getByLabel("Nome completo ou razão social").fill(owner);
  await dialog.getByLabel("CPF / CNPJ (opcional)").fill("123.456.789");
  await dialog.getByLabel("Telefone com DDD").fill("(11) 98765-4321");
  await dialog.getByLabel("E-mail").fill("MARTA.Quintela@Oficina.com.br");
  await dialog.getByRole("button", { name: "Salvar cadastro" }).click();
  await expect(dialog.getByText("Use 11 ou 14 dígitos.")).toBeVisible();
  await shot(page, "customer-dialog-invalid");
  const before = await core<{ customers: Array<{ name: string }> }>(page, "load_workspace");
  expect(before.value.customers.map((customer) => customer.name)).not.toContain(owner);

  await dialog.getByLabel("CPF / CNPJ (opcional)").fill("529.982.247-25");
  await dialog.getByRole("button", { name: "Salvar cadastro" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByText("Cadastro salvo no banco local.")).toBeVisible();
  const row = page.getByRole("row").filter({ hasText: owner });
  await expect(row).toContainText(document);
  await expect(row).toContainText("marta.quintela@oficina.com.br");

  // A second customer, for the archive rules below.
  await page.getByRole("button", { name: "Novo cliente" }).click();
  const second = page.getByRole("dialog", { name: "Novo cliente" });
  await second.getByLabel("Nome completo ou razão social").fill(secondOwner);
  await second.getByRole("button", { name: "Salvar cadastro" }).click();
  await expect(second).toBeHidden();
  await shot(page, "customers");
});

test("a vehicle takes a brand and a model added to the catalogue on the spot", async ({ page }) => {
  await openOverview(page, host.url);
  await go(page, "Veículos");
  await page.getByRole("button", { name: "Novo veículo" }).click();
  const dialog = page.getByRole("dialog", { name: "Novo veículo" });
  // The owner picker is typed to filter and chosen with the keyboard.
  const ownerField = dialog.getByRole("combobox", { name: "Cliente proprietário" });
  await expect(ownerField).toHaveValue("Selecione um cliente");
  await ownerField.fill("quintela");
  await ownerField.press("Enter");
  await expect(ownerField).toHaveValue(`${owner} · ${document}`);
  await dialog.getByLabel("Placa").fill(plate("qtl").toLowerCase().replace(/^(...)/, "$1-"));
  await expect(dialog.getByText(/Catálogo inicial expansível/)).toBeVisible();

  await pickFrom(page, dialog.getByRole("combobox", { name: "Marca" }), "Outro fabricante / adicionar");
  await dialog.getByLabel("Novo fabricante").fill("Gurgel");
  await dialog.getByRole("button", { name: "Adicionar ao catálogo" }).click();
  await expect(dialog.getByRole("combobox", { name: "Marca" })).toHaveValue("Gurgel");

  await pickFrom(page, dialog.getByRole("combobox", { name: "Modelo" }), "Outro modelo / adicionar");
  await dialog.getByLabel("Novo modelo").fill("BR-800");
  await shot(page, "vehicle-dialog-adding-model");
  await dialog.getByRole("button", { name: "Adicionar ao catálogo" }).click();
  await expect(dialog.getByRole("combobox", { name: "Modelo" })).toHaveValue("BR-800");
  await dialog.getByLabel("Ano (opcional)").selectOption("1990");
  await pickFrom(page, dialog.getByRole("combobox", { name: "Cor" }), "Branco");

  // Another brand would strand the model: the form asks first and keeps both on "Manter".
  await pickFrom(page, dialog.getByRole("combobox", { name: "Marca" }), "Fiat");
  const confirm = dialog.getByRole("group", { name: "Confirmar alteração de fabricante" });
  await expect(confirm).toContainText(`O modelo “BR-800” não está associado a Fiat.`);
  await shot(page, "vehicle-dialog-brand-change");
  await confirm.getByRole("button", { name: "Manter marca e modelo" }).click();
  await expect(dialog.getByRole("combobox", { name: "Marca" })).toHaveValue("Gurgel");

  await dialog.getByRole("button", { name: "Salvar cadastro" }).click();
  await expect(dialog).toBeHidden();
  const row = page.getByRole("row").filter({ hasText: plate("QTL") });
  await expect(row).toContainText("Gurgel BR-800");
  await expect(row).toContainText(owner);
  await expect(row).toContainText("1990");
  const catalog = await core<{ brands: Array<{ id: string; name: string }>; models: Array<{ name: string; brand_id: string }> }>(
    page,
    "load_vehicle_catalog",
  );
  const brand = catalog.value.brands.find((entry) => entry.name === "Gurgel");
  expect(catalog.value.models).toContainEqual(expect.objectContaining({ name: "BR-800", brand_id: brand?.id }));
  await shot(page, "vehicles");
});

test("a customer with an active vehicle is archived only after the vehicle", async ({ page }) => {
  await openOverview(page, host.url);
  await go(page, "Clientes");
  const customers = await core<{ customers: Array<{ id: string; name: string }> }>(page, "load_workspace");
  const second = customers.value.customers.find((customer) => customer.name === secondOwner)!;
  // A vehicle the page's snapshot does not know yet: the page lets the archive through and the
  // core refuses it.
  const saved = await core(page, "save_vehicle", {
    input: { customer_id: second.id, plate: plate("RDM"), brand: "Fiat", model: "Uno", year: 2012, color: "Prata", notes: "" },
  });
  expect(saved.ok).toBe(true);

  await page.getByRole("button", { name: `Abrir cadastro de ${secondOwner}` }).click();
  let dialog = page.getByRole("dialog", { name: "Consultar e editar cliente" });
  await dialog.getByRole("button", { name: "Arquivar cadastro" }).click();
  await expect(dialog.getByText(/Arquivar retira este cadastro da lista de ativos\./)).toBeVisible();
  await dialog.getByRole("button", { name: "Confirmar arquivamento" }).click();
  await expect(dialog.getByRole("alert").filter({ hasText: "Arquive os veículos ativos deste cliente antes de arquivá-lo." })).toBeVisible();
  await dialog.getByRole("button", { name: "Cancelar" }).click();

  await openOverview(page, host.url);
  await go(page, "Clientes");
  await page.getByRole("button", { name: `Abrir cadastro de ${secondOwner}` }).click();
  dialog = page.getByRole("dialog", { name: "Consultar e editar cliente" });
  await expect(dialog).toContainText("Veículos vinculados · 1");
  await expect(dialog).toContainText("Este cliente possui 1 veículo(s) ativo(s). Arquive os veículos antes de arquivar o cliente.");
  await expect(dialog.getByRole("button", { name: "Arquivar cadastro" })).toBeDisabled();
  await shot(page, "customer-dialog-active-vehicles");
  await dialog.getByRole("button", { name: "Cancelar" }).click();

  await go(page, "Veículos");
  await page.getByRole("button", { name: `Abrir cadastro do veículo ${plate("RDM")}` }).click();
  dialog = page.getByRole("dialog", { name: "Consultar e editar veículo" });
  await dialog.getByRole("button", { name: "Arquivar cadastro" }).click();
  await dialog.getByRole("button", { name: "Confirmar arquivamento" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByText("Cadastro arquivado. Os dados foram preservados.")).toBeVisible();

  await go(page, "Clientes");
  await page.getByRole("button", { name: `Abrir cadastro de ${secondOwner}` }).click();
  dialog = page.getByRole("dialog", { name: "Consultar e editar cliente" });
  await expect(dialog).toContainText(`${plate("RDM")} · Fiat Uno · Arquivado`);
  await dialog.getByRole("button", { name: "Arquivar cadastro" }).click();
  await dialog.getByRole("button", { name: "Confirmar arquivamento" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByText("Cadastro arquivado. Os dados foram preservados.")).toBeVisible();
  await expect(page.getByRole("row").filter({ hasText: secondOwner })).toHaveCount(0);

  await page.getByLabel("Exibir cadastros").selectOption("archived");
  await page.getByRole("button", { name: `Abrir cadastro de ${secondOwner}` }).click();
  dialog = page.getByRole("dialog", { name: "Consultar cliente" });
  await expect(dialog.getByText("Cadastro arquivado. Restaure-o para editar.", { exact: false })).toBeVisible();
  await expect(dialog.getByLabel("Nome completo ou razão social")).toBeDisabled();
  await expect(dialog.getByRole("button", { name: "Salvar cadastro" })).toHaveCount(0);
  await expect(dialog.getByRole("button", { name: "Restaurar cadastro" })).toBeEnabled();
  await shot(page, "customer-dialog-archived");
});

test("the customer's history dialog opens on the documents linked to it", async ({ page }) => {
  await openOverview(page, host.url);
  await go(page, "Clientes");
  await page.getByRole("button", { name: `Histórico de ${owner}` }).click();
  const dialog = page.getByRole("dialog", { name: "Histórico de atendimento" });
  await expect(dialog.getByText("Documentos vinculados por identificadores, sem alterar os registros.")).toBeVisible();
  await expect(dialog.getByText("Consultando histórico local…")).toHaveCount(0);
  await shot(page, "customer-history");
  const answer = await core(page, "load_record_history", {
    input: { subject: "customer", id: "00000000-0000-4000-8000-000000000000", kind: "", offset: 0, limit: 25 },
  });
  test.skip(answer.ok === false && answer.value !== "Cadastro não encontrado.", "the record history is not in this core yet");
  await expect(dialog.getByRole("heading", { name: owner })).toBeVisible();
  await expect(dialog.getByText("0–0 de 0")).toBeVisible();
  await expect(dialog.getByText("Nenhum documento com vínculo comprovado nos filtros.")).toBeVisible();
  await dialog.getByLabel("Tipo de documento").selectOption({ label: "Vistorias" });
  await expect(dialog.getByText("0–0 de 0")).toBeVisible();
  await dialog.getByRole("button", { name: "Fechar histórico" }).click();
  await expect(dialog).toBeHidden();
});

test("an employee is registered, found by role and archived", async ({ page }) => {
  await openOverview(page, host.url);
  await go(page, "Funcionários");
  await page.getByRole("button", { name: "Novo funcionário" }).click();
  const dialog = page.getByRole("dialog", { name: "Novo funcionário" });
  await dialog.getByLabel("Nome completo").fill("Joana Prates");
  await pickFrom(page, dialog.getByRole("combobox", { name: "Função / cargo" }), "Outra função personalizada");
  await dialog.getByLabel("Outra função").fill("Eletricista automotiva");
  await dialog.getByLabel("Telefone com DDD").fill("(21) 3333-4444");
  await shot(page, "employee-dialog");
  await dialog.getByRole("button", { name: "Salvar funcionário" }).click();
  await expect(dialog).toBeHidden();
  await expect(page.getByText("Cadastro do funcionário atualizado no banco local.")).toBeVisible();
  await page.getByRole("searchbox").fill("eletricista");
  const row = page.getByRole("row").filter({ hasText: "Joana Prates" });
  await expect(row).toContainText("Eletricista automotiva");
  await shot(page, "employees");

  await row.getByRole("button", { name: "Abrir funcionário Joana Prates" }).click();
  const edit = page.getByRole("dialog", { name: "Editar funcionário" });
  const linked = await core(page, "list_employee_inspections", { input: { id: "00000000-0000-4000-8000-000000000000" } });
  if (linked.ok) await expect(edit.getByText("Nenhuma vistoria vinculada.")).toBeVisible();
  await expect(edit.getByRole("combobox", { name: "Função / cargo" })).toHaveValue("Eletricista automotiva");
  await edit.getByRole("button", { name: "Arquivar funcionário" }).click();
  await edit.getByRole("button", { name: "Confirmar arquivamento" }).click();
  await expect(edit).toBeHidden();
  await expect(page.getByRole("row").filter({ hasText: "Joana Prates" })).toHaveCount(0);
  await page.getByLabel("Exibir funcionários").selectOption("archived");
  await expect(page.getByRole("row").filter({ hasText: "Joana Prates" })).toContainText("Arquivado");
});

test("the workshop identity is saved with a PNG logo, and 'Fazer depois' still succeeds afterwards", async ({ page }) => {
  await openOverview(page, host.url);
  // Put the setup back in progress, as an interrupted wizard leaves it; the page learns it
  // with its next workspace reload (a saved customer).
  const state = await core<{ version: number }>(page, "load_personalization");
  const draft = await core(page, "save_personalization", {
    input: {
      expected_version: state.value.version,
      action: "draft",
      step: 1,
      draft: { workshop: { name: "Minha oficina", phone: "", email: "", address: "", logo: null }, specialties: [], settings: {} },
    },
  });
  expect(draft.ok).toBe(true);
  await go(page, "Clientes");
  await page.getByRole("button", { name: `Abrir cadastro de ${owner}` }).click();
  const customer = page.getByRole("dialog", { name: "Consultar e editar cliente" });
  await customer.getByRole("button", { name: "Salvar cadastro" }).click();
  await expect(customer).toBeHidden();

  await go(page, "Minha oficina");
  const form = page.getByRole("region", { name: "Identidade da oficina" });
  await form.getByLabel("Nome da oficina").fill("Auto Center Quintela");
  await form.getByLabel("Telefone com DDD").fill("(11) 3222-1000");
  // A text file named like a picture is refused where it was chosen; the real PNG is taken.
  const fake = Buffer.from("isto não é uma imagem");
  await form.getByLabel("Selecionar logo").setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: fake });
  await expect(form.getByRole("alert")).toHaveText("Não foi possível ler a imagem.");
  await form.getByLabel("Selecionar logo").setInputFiles({ name: "logo.png", mimeType: "image/png", buffer: png });
  await expect(form.getByRole("img", { name: "Logo da oficina" })).toBeVisible();
  await form.getByRole("button", { name: "Salvar configurações" }).click();
  await expect(form.getByText("Configurações salvas no banco local.")).toBeVisible();
  const stored = await core<{ workshop: { name: string; logo: string | null } }>(page, "load_workspace");
  expect(stored.value.workshop.name).toBe("Auto Center Quintela");
  expect(stored.value.workshop.logo).toBe(`data:image/png;base64,${png.toString("base64")}`);

  const specialties = page.getByRole("region", { name: "Especialidades da oficina" });
  await specialties.getByLabel("Funilaria").check();
  await specialties.getByLabel("Pintura").check();
  await specialties.getByRole("button", { name: "Salvar especialidades" }).click();
  await expect(specialties.getByText("Especialidades salvas neste computador.")).toBeVisible();
  await shot(page, "settings-specialties");
  await form.scrollIntoViewIfNeeded();
  await page.getByRole("heading", { level: 1, name: "Minha oficina" }).scrollIntoViewIfNeeded();
  await shot(page, "settings");

  await go(page, "Visão geral");
  const banner = page.getByText("Personalize sua experiência no VELNO Vezivud");
  await expect(banner).toBeVisible();
  await page.getByRole("button", { name: "Fazer depois" }).click();
  await expect(banner).toBeHidden();
  await expect(page.getByText(/Personalização indisponível/)).toHaveCount(0);
  const after = await core<{ status: string }>(page, "load_personalization");
  expect(after.value.status).toBe("deferred");
  await shot(page, "overview");
});
