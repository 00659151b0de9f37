// Steps every screen test takes: the page opened past the set-up wizard, and screenshots at the
// window's size and at its minimum.
import { expect, type Frame, type Locator, type Page } from "@playwright/test";

/** Opens the page on the overview, leaving a new installation's set-up wizard for later. */
export async function openOverview(page: Page, url: string) {
  // Only the answer to the page opened here counts: a page opened before may still be loading
  // its own personalization, and its answer would come first.
  let opened = false;
  const markOpened = (frame: Frame) => {
    if (frame === page.mainFrame()) opened = true;
  };
  page.on("framenavigated", markOpened);
  const personalization = page.waitForResponse(
    (response) => opened && response.url().endsWith("/ipc/load_personalization"),
  );
  await page.goto(url);
  const state = (await (await personalization).json()) as { installation_kind?: string; status?: string };
  page.off("framenavigated", markOpened);
  const leave = page.getByRole("button", { name: /^(Fazer depois|Salvar e sair)$/ });
  const overview = page.getByRole("heading", { level: 1, name: "Visão geral" });
  // A new installation's wizard replaces the whole window once that answer is applied: wait for
  // it, or the overview painted just before would pass for the settled page.
  const opensWizard =
    state.installation_kind === "new" && (state.status === "not_started" || state.status === "in_progress");
  await expect(opensWizard ? leave.first() : overview.or(leave.first())).toBeVisible();
  // The overview may paint a moment before the wizard covers it: leave the wizard whenever it shows.
  await expect(async () => {
    if (await leave.first().isVisible()) await leave.first().click();
    await expect(overview).toBeVisible({ timeout: 1000 });
  }).toPass();
  await expect(page.getByText("Abrindo banco local…")).toHaveCount(0);
}

/** `<folder><name>-1360.png` and `<folder><name>-900.png` of the current state. */
export async function screenshotsAtBothSizes(page: Page, folder: string, name: string) {
  await page.screenshot({ path: `${folder}${name}-1360.png` });
  await page.setViewportSize({ width: 900, height: 650 });
  await page.screenshot({ path: `${folder}${name}-900.png` });
  await page.setViewportSize({ width: 1360, height: 900 });
}

/** The window's usual size and its minimum. */
export const windowSizes = [
  { name: "1360", width: 1360, height: 900 },
  { name: "900", width: 900, height: 650 },
] as const;

/** A view's entry in the sidebar, by the start of its label. */
export const sidebarEntry = (page: Page, label: string) =>
  page.getByRole("navigation", { name: "Navegação principal" }).getByRole("button", { name: new RegExp(`^${label}`) });

/** The shell's question before typed edits are thrown away. */
export const leaveQuestion = (page: Page) => page.getByRole("dialog", { name: "Sair do formulário?" });

/** Chooses in the kit's searchable picker as a user does: types part of the text, clicks the option. */
export async function pickOption(picker: Locator, option: string, typed = option) {
  await picker.click();
  await picker.fill(typed);
  const list = picker.page().locator(`[id="${await picker.getAttribute("aria-controls")}"]`);
  await list.getByRole("option", { name: option, exact: true }).click();
}
