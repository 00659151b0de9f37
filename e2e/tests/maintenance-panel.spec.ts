// The card "Segurança e recuperação" of "Minha oficina" over the real core. A first host makes
// a complete backup and runs the data check; a second host on the same data folder, whose
// source picker answers that set, selects it, prepares the restore, is held on the view by the
// shell, and cancels. The folder pickers answer through their test variables, read once per
// host process. Screenshots are left in e2e/screenshots/.
import { mkdirSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";
import { core } from "./support/core";
import { openOverview, screenshotsAtBothSizes } from "./support/screens";
import { startTestHost, type TestHost } from "./support/testHost";

const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));

test.describe.configure({ mode: "serial", timeout: 180_000 });

const root = mkdtempSync(path.join(os.tmpdir(), "velno-maintenance-panel-"));
const data = path.join(root, "dados");
const sets = path.join(root, "conjuntos");
const safety = path.join(root, "seguranca");
let setFolder = "";
let host: TestHost | null = null;

test.beforeAll(() => {
  mkdirSync(screenshotDir, { recursive: true });
  for (const folder of [data, sets, safety]) mkdirSync(folder);
});
test.afterEach(async () => {
  if (!host) return;
  host.stop();
  await host.ended;
  host = null;
});
test.afterAll(() => rmSync(root, { recursive: true, force: true }));

const card = (page: Page) => page.getByRole("region", { name: "Segurança e recuperação" });

async function openSettings(page: Page, url: string) {
  await openOverview(page, url);
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Minha oficina/ }).click();
  await expect(card(page).getByText(/^VELNO Vezivud 1\.0\.2 · SQLite [\d.]+ · esquema 17$/)).toBeVisible();
}

test("a complete backup and the data check from the card; a cancelled folder choice keeps the summary", async ({ page }) => {
  host = await startTestHost("maintenance-panel", { VELNO_QA_MAINTENANCE_DESTINATION: sets }, data);
  await page.goto(host.url);
  const saved = await core(page, "save_customer", {
    input: { name: "Maria Lima", document: "", phone: "", email: "", address: "", notes: "" },
  });
  expect(saved.ok).toBe(true);
  await openSettings(page, host.url);
  const panel = card(page);
  await screenshotsAtBothSizes(page, screenshotDir, "maintenance-card");

  await panel.getByRole("button", { name: "Verificar dados locais" }).click();
  await expect(panel.getByText("Integridade e chaves estrangeiras aprovadas; fotografias referenciadas presentes.")).toBeVisible();
  await expect(panel.getByText(/^Última verificação: \d\d\/\d\d\/\d{4}, \d\d:\d\d:\d\d$/)).toBeVisible();
  await expect(
    panel.getByText("Integridade: ok · violações de chaves estrangeiras: 0 · fotos referenciadas: 0 · arquivos de mídia: 0"),
  ).toBeVisible();

  await panel.getByRole("button", { name: "Criar backup completo" }).click();
  await expect(panel.getByText("Backup completo e restauração isolada validados.")).toBeVisible({ timeout: 60_000 });
  const directory = panel.getByText(path.join(sets, "VELNO-Backup-"));
  await expect(directory).toBeVisible();
  setFolder = (await directory.textContent())!;
  await expect(panel.getByText(/^Clientes: 1 · Veículos: 0 · Funcionários: 0 · /)).toBeVisible();
  await panel.getByText("SHA-256 do manifesto").click();
  await expect(panel.getByText(/^[0-9a-f]{64}$/)).toBeVisible();
  await screenshotsAtBothSizes(page, screenshotDir, "maintenance-backup");

  // The destination picker of this host always answers its folder; its cancellation is the
  // core's null, answered here in the core's place.
  await page.route("**/ipc/create_complete_backup", (route) =>
    route.fulfill({ status: 200, contentType: "application/json", body: "null" }),
  );
  await panel.getByRole("button", { name: "Criar backup completo" }).click();
  await expect(panel.getByText("Seleção cancelada. Nenhum backup criado.")).toBeVisible();
  await expect(panel.getByText(setFolder)).toBeVisible();
});

test("a chosen set is prepared behind the typed word, holds the page on the view, and is cancelled", async ({ page }) => {
  expect(setFolder).not.toBe("");
  host = await startTestHost(
    "maintenance-panel",
    { VELNO_QA_MAINTENANCE_SOURCE: setFolder, VELNO_QA_MAINTENANCE_DESTINATION: safety },
    data,
  );
  await openSettings(page, host.url);
  const panel = card(page);

  await panel.getByRole("button", { name: "Selecionar backup para restaurar" }).click();
  const dialog = page.getByRole("dialog", { name: "Restaurar backup completo" });
  await expect(dialog.getByText(/^Origem: \d\d\/\d\d\/\d{4}, \d\d:\d\d:\d\d · versão 1\.0\.2 · esquema 17$/)).toBeVisible({
    timeout: 60_000,
  });
  await expect(dialog.getByText(setFolder)).toBeVisible();
  await expect(dialog.getByText(/^Clientes: 1 · /)).toBeVisible();
  await expect(dialog.getByRole("checkbox")).toHaveCount(0); // a set of this installation
  const word = dialog.getByLabel("Digite RESTAURAR para confirmar");
  const prepare = dialog.getByRole("button", { name: "Preparar restauração" });
  await word.fill("restaurar");
  await expect(prepare).toBeDisabled();
  await word.fill("RESTAURAR");
  await expect(prepare).toBeEnabled();
  await screenshotsAtBothSizes(page, screenshotDir, "maintenance-restore-dialog");

  await prepare.click();
  await expect(dialog).toHaveCount(0, { timeout: 60_000 });
  const warning = panel.getByRole("status").filter({ hasText: "Restauração preparada" });
  await expect(warning).toBeVisible();
  await expect(warning.getByText(path.join(safety, "VELNO-Backup-"))).toBeVisible();
  await expect(warning.getByRole("button", { name: "Fechar para restaurar" })).toBeFocused();
  await expect(panel.getByRole("button", { name: "Criar backup completo" })).toHaveCount(0);

  // The shell refuses to leave the view while the restore is prepared.
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Clientes/ }).click();
  // The refusal is drawn at the top of the work area, far above the card: it is brought into view.
  await expect(page.getByText("Restauração preparada. Cancele ou feche e reabra antes de navegar.")).toBeInViewport();
  await expect(page.getByRole("heading", { level: 1, name: "Minha oficina" })).toBeVisible();
  await screenshotsAtBothSizes(page, screenshotDir, "maintenance-prepared");
  expect((await core<{ pending: boolean }>(page, "maintenance_status")).value.pending).toBe(true);

  await warning.getByRole("button", { name: "Cancelar preparação" }).click();
  await expect(panel.getByText("Preparação cancelada. Os dados ativos foram mantidos.")).toBeVisible();
  await expect(panel.getByRole("button", { name: "Criar backup completo" })).toBeEnabled();
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Clientes/ }).click();
  await expect(page.getByRole("heading", { level: 1, name: "Clientes" })).toBeVisible();
});

test("after a reload with a restore prepared, the card reads its status and cancels the preparation", async ({ page }) => {
  expect(setFolder).not.toBe("");
  host = await startTestHost(
    "maintenance-panel",
    { VELNO_QA_MAINTENANCE_SOURCE: setFolder, VELNO_QA_MAINTENANCE_DESTINATION: safety },
    data,
  );
  await page.goto(host.url);
  const selection = await core<{ selection_token: string }>(page, "select_restore_backup");
  expect(selection.ok).toBe(true);
  const prepared = await core(page, "prepare_restore_backup", {
    input: { selection_token: selection.value.selection_token, confirmation: "RESTAURAR", allow_other_installation: false },
  });
  expect(prepared.ok).toBe(true);

  // A new page: the workspace is refused while the restore is prepared.
  await page.reload();
  await page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: /^Minha oficina/ }).click();
  const panel = card(page);
  await expect(panel.getByText(/^VELNO Vezivud 1\.0\.2 · SQLite [\d.]+ · esquema 17$/)).toBeVisible();
  const warning = panel.getByRole("status").filter({ hasText: "Restauração preparada" });
  await expect(warning.getByRole("button", { name: "Fechar para restaurar" })).toBeEnabled();
  await warning.scrollIntoViewIfNeeded();
  await screenshotsAtBothSizes(page, screenshotDir, "maintenance-reload-prepared");

  await warning.getByRole("button", { name: "Cancelar preparação" }).click();
  // The workspace is read again (the page then starts as it does at start-up, on its home view)
  // and the other views are open.
  const navigation = page.getByRole("navigation", { name: "Navegação principal" });
  await expect(navigation.getByRole("button", { name: "Clientes 1" })).toBeVisible();
  expect((await core<{ pending: boolean }>(page, "maintenance_status")).value.pending).toBe(false);
  await screenshotsAtBothSizes(page, screenshotDir, "maintenance-reload-cancelled");
  await navigation.getByRole("button", { name: /^Clientes/ }).click();
  await expect(page.getByRole("heading", { level: 1, name: "Clientes" })).toBeVisible();
});
