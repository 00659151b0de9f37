// A vehicle received end to end on the inspections screen through the real core: from the
// vehicle's record a new inspection with responsible, mileage, fuel and checklist, a damage on
// the hood, two photographs imported (a JPEG and a PNG drawn in the page), one linked and moved
// up, completion (read-only with the frozen identity) and the PDF saved where the save dialog's
// test override points. The copies and the PDF's photo reads are held back a moment, so that the
// strip's waiting cards and the PDF's preparation can be seen. A second host answers the save dialog as cancelled. Screenshots are
// left in e2e/screenshots/. The file has test hosts of its own.
import { mkdirSync, readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { value } from "./support/ipc";
import { startTestHost, startSavingTestHost, type SavingTestHost } from "./support/testHost";
import { openOverview, screenshotsAtBothSizes } from "./support/screens";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const zone = "America/Sao_Paulo";

test.describe.configure({ mode: "serial", timeout: 180_000 });
test.use({ timezoneId: zone });

let host: SavingTestHost;
let folder: string;
test.beforeAll(async () => {
  mkdirSync(screenshotDir, { recursive: true });
  host = await startSavingTestHost("inspections", { TZ: zone });
  folder = host.saves;
});
test.afterAll(() => host.stop());

const sidebar = (page: Page) => page.getByRole("navigation", { name: "Navegação principal" });
const tab = (page: Page, name: string) =>
  page.getByRole("navigation", { name: "Seções da vistoria" }).getByRole("button", { name, exact: true });

const shots = (page: Page, name: string) => screenshotsAtBothSizes(page, screenshotDir, `inspections-${name}`);

/** Holds every call of the core command `name` whose arguments pass `held` for `milliseconds`. */
async function slowDown(page: Page, name: string, milliseconds: number, held: (args: Record<string, unknown>) => boolean = () => true) {
  await page.route(`**/ipc/${name}`, async (route) => {
    if (held(route.request().postDataJSON() as Record<string, unknown>)) await new Promise((resolve) => setTimeout(resolve, milliseconds));
    await route.continue();
  });
}

/** A picture drawn in the page, as the file picker would hand it over. */
async function picture(page: Page, type: "image/png" | "image/jpeg", colour: string): Promise<Buffer> {
  const bytes = await page.evaluate(
    async ({ type, colour }) => {
      const canvas = document.createElement("canvas");
      canvas.width = 640;
      canvas.height = 480;
      const context = canvas.getContext("2d")!;
      context.fillStyle = colour;
      context.fillRect(0, 0, 640, 480);
      context.fillStyle = "#ffffff";
      context.fillRect(80, 80, 200, 120);
      const blob = await new Promise<Blob>((resolve) => canvas.toBlob((made) => resolve(made!), type, 0.9));
      return Array.from(new Uint8Array(await blob.arrayBuffer()));
    },
    { type, colour },
  );
  return Buffer.from(bytes);
}

const checklist = ["keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass",
  "headlights", "taillights", "tires", "accessories"].map((item_key) => ({ item_key, state: "unchecked", notes: "" }));

test("a vehicle is received: draft, damage, photographs, completion and its PDF", async ({ page }) => {
  await page.goto(host.url);
  await value(page, "save_employee", { name: "Ana Souza", role: "Vistoriador", phone: "", email: "", notes: "" });
  const customer = await value<string>(page, "save_customer", {
    name: "Maria Lima", document: "123.456.789-09", phone: "(11) 98765-4321", email: "", address: "", notes: "",
  });
  const vehicle = await value<string>(page, "save_vehicle", {
    customer_id: customer, plate: "VIS1T23", brand: "Fiat", model: "Uno", year: 2015, color: "Prata", notes: "",
  });
  // A second draft, to be refused a cancellation without reason.
  await value(page, "save_inspection", {
    vehicle_id: vehicle, inspected_at: "2026-03-04T09:00", responsible: "", mileage: null, fuel: "Não informado",
    notes: "", checklist, damages: [], photos: [],
  });

  await openOverview(page, host.url);
  await sidebar(page).getByRole("button", { name: /^Veículos/ }).click();
  await page.getByRole("button", { name: "Abrir cadastro do veículo VIS1T23" }).click();
  await page.getByRole("button", { name: "Vistorias deste veículo" }).click();
  await expect(page.getByRole("heading", { level: 1, name: "Vistorias" })).toBeVisible();
  await expect(page.getByRole("button", { name: "Voltar à ficha do veículo" })).toBeVisible();
  await expect(page.getByRole("button", { name: "Abrir vistoria 1" })).toBeVisible();
  await shots(page, "list");

  // The draft refused a cancellation without reason keeps the dialog open with the core's sentence.
  await page.getByRole("button", { name: "Abrir vistoria 1" }).click();
  await page.getByRole("button", { name: "Cancelar vistoria" }).click();
  let dialog = page.getByRole("dialog", { name: "Cancelar vistoria?" });
  await dialog.getByRole("button", { name: "Confirmar cancelamento" }).click();
  await expect(dialog.getByRole("alert")).toHaveText("Informe responsável e motivo do cancelamento, quando aplicável.");
  await shots(page, "cancel-dialog");
  await dialog.getByRole("button", { name: "Voltar" }).click();
  await page.getByRole("button", { name: "Todas as vistorias" }).click();

  // A new draft for the vehicle.
  await page.getByRole("button", { name: "Nova vistoria" }).click();
  await expect(page.getByText("Nova vistoria · Rascunho")).toBeVisible();
  await expect(page.getByRole("combobox", { name: "Veículo", exact: true })).toHaveValue("VIS1T23 · Fiat Uno");
  await page.getByRole("combobox", { name: "Responsável pela vistoria" }).click();
  await page.getByRole("option", { name: "Ana Souza · Vistoriador" }).click();
  await page.getByLabel("Quilometragem atual").fill("45200");
  await page.getByLabel("Nível de combustível").selectOption("1/2");
  await page.getByLabel("Observações de entrada").fill("Cliente relata barulho na suspensão.");
  await shots(page, "overview");

  await tab(page, "Checklist").click();
  await page.getByRole("combobox", { name: "Chaves recebidas" }).selectOption("regular");
  await page.getByRole("textbox", { name: "Observação: Estepe" }).fill("Estepe murcho");
  await shots(page, "checklist");

  await tab(page, "Avarias").click();
  await page.getByRole("button", { name: "Capô, 0 avarias registradas" }).press("Enter");
  await page.getByRole("button", { name: "Adicionar avaria" }).click();
  dialog = page.getByRole("dialog", { name: "Nova avaria" });
  await expect(dialog.getByLabel("Região do veículo")).toHaveValue("Capô");
  await dialog.getByLabel("Tipo de dano").selectOption("Amassado");
  await dialog.getByLabel("Gravidade (opcional)").selectOption({ label: "Moderada" });
  await dialog.getByLabel("Descrição").fill("Amassado de 5 cm perto da grade");
  await shots(page, "damage-editor");
  await dialog.getByRole("button", { name: "Aplicar avaria ao rascunho" }).click();
  await expect(page.getByRole("button", { name: "Capô, 1 avaria registrada" })).toHaveAttribute("aria-pressed", "true");
  await expect(page.getByText("Amassado · Moderada")).toBeVisible();
  await shots(page, "map");

  // Unsaved edits: printing and completing wait, leaving asks.
  await expect(page.getByText("Há alterações não salvas.")).toBeVisible();
  await sidebar(page).getByRole("button", { name: /^Agenda operacional/ }).click();
  dialog = page.getByRole("dialog", { name: "Sair da vistoria?" });
  await expect(dialog).toBeVisible();
  await dialog.getByRole("button", { name: "Continuar na vistoria" }).click();

  await page.getByRole("button", { name: "Salvar rascunho" }).click();
  await expect(page.getByText("Rascunho salvo no banco local.")).toBeVisible();
  await expect(page.getByText(/^#000002 · Rascunho$/)).toBeVisible();

  await tab(page, "Fotografias").click();
  const jpeg = await picture(page, "image/jpeg", "#2a6fd6");
  const png = await picture(page, "image/png", "#c3412f");
  await slowDown(page, "add_inspection_photo", 1500);
  await page.getByLabel("Selecionar fotografias").setInputFiles([
    { name: "frente.jpg", mimeType: "image/jpeg", buffer: jpeg },
    { name: "capo.png", mimeType: "image/png", buffer: png },
  ]);
  await expect(page.getByRole("status").filter({ hasText: "Importando foto 1 de 2…" })).toBeVisible();
  await expect(page.locator(".photo-pending")).toHaveText(["Copiando para o armazenamento local…frente.jpg", "Na filacapo.png"]);
  await shots(page, "photos-importing");
  await expect(page.getByRole("status").filter({ hasText: "Importando foto 2 de 2…" })).toBeVisible();
  await expect(page.locator(".photo-pending")).toHaveText(["Copiando para o armazenamento local…capo.png"]);
  await expect(page.getByText("2 foto(s) copiada(s) para o armazenamento local.")).toBeVisible();
  await expect(page.getByRole("img", { name: "Miniatura da vistoria" })).toHaveCount(2);
  await page.getByLabel("Avaria da foto 2").selectOption({ label: "Avaria 1 · Capô" });
  await page.getByLabel("Legenda da foto 2").fill("Detalhe do capô");
  await expect(page.getByRole("button", { name: "Remover foto" }).first()).toBeDisabled();
  await page.getByRole("button", { name: "Mover para cima" }).nth(1).click();
  await expect(page.getByLabel("Legenda da foto 1")).toHaveValue("Detalhe do capô");
  await expect(page.getByRole("button", { name: "Gerar PDF" })).toBeDisabled();
  await expect(page.getByRole("button", { name: "Concluir vistoria" })).toBeDisabled();
  await page.getByRole("button", { name: "Salvar rascunho" }).click();
  await expect(page.getByText("Rascunho salvo no banco local.")).toBeVisible();
  await shots(page, "photos");

  await tab(page, "Avarias").click();
  await expect(page.getByText("1 fotografia(s) vinculada(s)")).toBeVisible();

  await tab(page, "Histórico").click();
  await expect(page.getByText("Fotografia adicionada")).toHaveCount(2);
  await shots(page, "history");

  await page.getByRole("button", { name: "Concluir vistoria" }).click();
  dialog = page.getByRole("dialog", { name: "Concluir vistoria?" });
  await dialog.getByRole("button", { name: "Confirmar conclusão" }).click();
  await expect(page.getByText("Vistoria concluída e protegida contra edição.")).toBeVisible();
  await expect(page.getByText(/^Registro encerrado\./)).toBeVisible();
  await expect(page.getByRole("button", { name: "Salvar rascunho" })).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Concluir vistoria" })).toHaveCount(0);
  await tab(page, "Visão geral").click();
  await expect(page.getByRole("textbox", { name: "Veículo", exact: true })).toHaveValue("VIS1T23 · Fiat Uno");
  await expect(page.getByLabel("Responsável pela vistoria")).toHaveValue("Ana Souza");
  await shots(page, "completed");

  await slowDown(page, "read_inspection_photo", 2500, (args) => args.thumbnail === false);
  await page.getByRole("button", { name: "Gerar PDF" }).click();
  await expect(page.getByText("Preparando o PDF: foto 1 de 2…")).toBeVisible();
  await expect(page.getByRole("button", { name: "Preparando PDF…" })).toBeDisabled();
  await shots(page, "pdf-preparing");
  const file = path.join(folder, "Vistoria-000002.pdf");
  await expect(page.getByText(`PDF salvo em ${file}`)).toBeVisible();
  const bytes = readFileSync(file);
  expect(bytes.subarray(0, 5).toString("latin1")).toBe("%PDF-");
  const text = bytes.toString("latin1");
  expect(text.match(/\/Subtype \/Image/g)?.length).toBe(2);
  expect(readdirSync(folder)).toEqual(["Vistoria-000002.pdf"]);
});

test("a cancelled save dialog reads Exportação cancelada.", async ({ page }) => {
  const cancelling = await startTestHost("inspections-cancel", { TZ: zone, VELNO_QA_SAVE_PATH: "" });
  try {
    await page.goto(cancelling.url);
    const customer = await value<string>(page, "save_customer", {
      name: "João Prado", document: "", phone: "", email: "", address: "", notes: "",
    });
    const vehicle = await value<string>(page, "save_vehicle", {
      customer_id: customer, plate: "CAN0C12", brand: "VW", model: "Gol", year: null, color: "", notes: "",
    });
    await value(page, "save_inspection", {
      vehicle_id: vehicle, inspected_at: "2026-03-04T09:00", responsible: "", mileage: 1200, fuel: "Cheio",
      notes: "", checklist, damages: [], photos: [],
    });
    await openOverview(page, cancelling.url);
    await sidebar(page).getByRole("button", { name: /^Vistorias/ }).click();
    await page.getByRole("button", { name: "Abrir vistoria 1" }).click();
    await page.getByRole("button", { name: "Gerar PDF" }).click();
    await expect(page.getByText("Exportação cancelada.")).toBeVisible();
    await expect(page.getByRole("alert")).toHaveCount(0);
  } finally {
    cancelling.stop();
  }
});
