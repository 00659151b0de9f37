// The kit gallery in Chromium: the pieces look and behave as the kit promises in a real
// browser, and a screenshot of each state is left in e2e/screenshots/ for review. The gallery
// is built here and served through request routing, so the test does not depend on the
// server the rest of the suite starts.
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { expect, test, type Page } from "@playwright/test";

const uiDir = fileURLToPath(new URL("../../ui/", import.meta.url));
const galleryDir = path.join(uiDir, "dist-gallery");
const screenshotDir = fileURLToPath(new URL("../screenshots/", import.meta.url));
const origin = "http://kit-gallery.invalid";

test.beforeAll(() => {
  execFileSync(
    process.execPath,
    [path.join(uiDir, "node_modules/vite/bin/vite.js"), "build", "--config", "vite.gallery.config.ts", "--logLevel", "error"],
    { cwd: uiDir, stdio: "inherit" },
  );
  mkdirSync(screenshotDir, { recursive: true });
});

test.beforeEach(async ({ page }) => {
  await page.route(`${origin}/**`, async (route) => {
    const { pathname } = new URL(route.request().url());
    const file = path.join(galleryDir, decodeURIComponent(pathname));
    if (!file.startsWith(galleryDir + path.sep) || !existsSync(file)) return route.fulfill({ status: 404 });
    return route.fulfill({ path: file });
  });
});

async function openGallery(page: Page) {
  await page.goto(`${origin}/gallery.html`);
  await expect(page.getByRole("heading", { name: "Galeria do kit" })).toBeVisible();
}

test("the kit shows its type faces, colours and geometry", async ({ page }) => {
  await openGallery(page);
  const loaded = await page.evaluate(async () => {
    const faces = ["400 14px Inter", "500 14px Inter", "600 14px Inter", "700 14px Inter", "600 27px Manrope", "700 27px Manrope"];
    const results = await Promise.all(faces.map((face) => document.fonts.load(face)));
    return results.map((found) => found.length);
  });
  expect(loaded).toEqual([1, 1, 1, 1, 1, 1]);
  await expect(page.locator("h1")).toHaveCSS("font-family", /^Manrope/);
  await expect(page.locator("body")).toHaveCSS("font-size", "14px");

  const primary = page.getByRole("button", { name: "Primário" });
  await expect(primary).toHaveCSS("background-color", "rgb(37, 99, 235)");
  await expect(primary).toHaveCSS("border-radius", "7px");
  await expect(primary).toHaveCSS("min-height", "39px");
  const disabled = page.getByRole("button", { name: "Desabilitado", exact: true });
  await expect(disabled).toHaveCSS("opacity", "0.5");
  await expect(disabled).toHaveCSS("cursor", "not-allowed");
  await expect(page.getByRole("button", { name: "Pequeno", exact: true })).toHaveCSS("height", "32px");
  await expect(page.getByRole("alert").filter({ hasText: "Informe um CPF" })).toHaveCSS("color", "rgb(183, 69, 54)");

  // A select is drawn by the kit, as tall as the inputs beside it, with its own chevron: left
  // to WebKitGTK it is a grey native button, 48 px beside 42 px inputs.
  const select = page.getByRole("combobox", { name: "Situação" });
  await expect(select).toHaveCSS("appearance", "none");
  await expect(select).toHaveCSS("background-image", /^url\("data:image\/svg\+xml/);
  await expect(select).toHaveCSS("padding-right", "26px");
  const heights = await Promise.all(
    [select, page.getByRole("textbox", { name: "Nome" })].map(async (field) => (await field.boundingBox())!.height),
  );
  expect(heights).toEqual([42, 42]);

  // A long unbroken text breaks inside its cell instead of widening the table, even in the
  // narrowest window the desktop allows.
  await page.setViewportSize({ width: 900, height: 900 });
  const frame = page.locator(".table-scroll");
  const widths = await frame.evaluate((node) => ({ scroll: node.scrollWidth, client: node.clientWidth }));
  expect(widths.scroll).toBeLessThanOrEqual(widths.client);
  const longLine = page.locator("td small").filter({ hasText: "semespacos@" });
  const line = await longLine.evaluate((node) => ({ width: node.getBoundingClientRect().width, overflow: node.scrollWidth - node.clientWidth }));
  expect(line.width).toBeLessThanOrEqual(250);
  expect(line.overflow).toBeLessThanOrEqual(0);
  await expect(page.getByRole("cell", { name: "R$ 1.234.567.890.123.456.789,01" })).toBeVisible();
  await page.setViewportSize({ width: 1360, height: 900 });

  await page.screenshot({ path: path.join(screenshotDir, "kit-gallery.png"), fullPage: true });
});

test("the dialog keeps focus, yields Escape to an open picker and holds while busy", async ({ page }) => {
  await openGallery(page);
  await page.getByRole("button", { name: "Abrir diálogo" }).click();
  const dialog = page.getByRole("dialog", { name: "Novo cliente" });
  await expect(dialog).toBeVisible();
  await expect(dialog).toHaveCSS("border-radius", "15px");

  for (let step = 0; step < 6; step += 1) {
    await page.keyboard.press("Tab");
    expect(await dialog.evaluate((node) => node.contains(document.activeElement))).toBe(true);
  }

  const city = dialog.getByRole("combobox", { name: "Cidade" });
  await city.fill("sao");
  await expect(dialog.getByRole("option")).toHaveText(["São Paulo"]);
  await page.screenshot({ path: path.join(screenshotDir, "kit-gallery-dialog.png") });
  await page.keyboard.press("Escape");
  await expect(dialog.getByRole("listbox")).toHaveCount(0);
  await expect(dialog).toBeVisible();

  await dialog.getByRole("button", { name: "Simular operação" }).click();
  await expect(dialog.getByRole("button", { name: "Fechar cadastro" })).toBeDisabled();
  await page.keyboard.press("Escape");
  await page.mouse.click(5, 5);
  await expect(dialog).toBeVisible();

  await dialog.getByRole("button", { name: "Liberar" }).click();
  await page.mouse.click(5, 5);
  await expect(dialog).toBeVisible();
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
});
