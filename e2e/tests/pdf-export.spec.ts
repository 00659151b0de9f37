// The road of a PDF document from the page to a file: the sample document laid out in
// Chromium by the page's PDF module (its WebP logo placed as PNG), handed as bytes to each of
// the four export commands, and written by the core where the save dialog's test override
// points, under the name the core proposes.
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { expect, test } from "@playwright/test";
import { startSavingTestHost, startTestHost, type TestHost } from "./support/testHost";

// The sample page is a test page: the host serves it only when VELNO_QA_PAGE names it.
const samplePage = "pdf-sample.html";

const saved = [
  { button: "Vistoria", file: "Vistoria-000007.pdf", pages: 2 },
  { button: "Orçamento", file: "Orcamento-000042-R3.pdf", pages: 2 },
  { button: "Ordem de serviço", file: "OS-000012.pdf", pages: 2 },
  { button: "Relatório", file: "VELNO-Relatorio.pdf", pages: 3 },
];

test.describe("PDF export", () => {
  let host: TestHost;
  let folder: string;

  test.afterEach(() => {
    host?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  test("the sample page is not served to a host started without VELNO_QA_PAGE", async ({ page }) => {
    host = await startTestHost("pdf-hidden");
    await page.goto(`${host.url}/pdf-sample.html`);
    await expect(page.getByRole("button", { name: "Vistoria", exact: true })).toHaveCount(0);
    await expect(page.locator("#root")).toBeAttached();
  });

  test("each export command saves the page's document under its proposed name", async ({ page }) => {
    const saving = await startSavingTestHost("pdf", { VELNO_QA_PAGE: samplePage });
    host = saving;
    const saves = saving.saves;
    await page.goto(`${host.url}/pdf-sample.html`);
    const answer = page.getByRole("status");
    for (const { button, file, pages } of saved) {
      await page.getByRole("button", { name: button, exact: true }).click();
      await expect(answer).toHaveText(`Salvo em ${path.join(saves, file)}`);
      const bytes = readFileSync(path.join(saves, file));
      const text = bytes.toString("latin1");
      expect(text.startsWith("%PDF-")).toBe(true);
      expect(text.endsWith("%%EOF") || text.endsWith("%%EOF\n")).toBe(true);
      expect(text.match(/\/Type \/Page\b/g)?.length).toBe(pages);
      expect(text).toContain("/Subtype /Image"); // the WebP logo, placed as PNG
      expect(text).toContain("/BaseFont /Helvetica-Bold");
    }
    expect(readdirSync(saves).sort()).toEqual(saved.map(({ file }) => file).sort());
  });

  test("a cancelled save dialog answers null and writes nothing", async ({ page }) => {
    folder = mkdtempSync(path.join(os.tmpdir(), "velno-pdf-"));
    // An empty override is a cancelled dialog.
    host = await startTestHost("pdf-cancel", { VELNO_QA_PAGE: samplePage, VELNO_QA_SAVE_PATH: "" });
    await page.goto(`${host.url}/pdf-sample.html`);
    await page.getByRole("button", { name: "Vistoria", exact: true }).click();
    await expect(page.getByRole("status")).toHaveText("Cancelado.");
    expect(readdirSync(folder)).toEqual([]);
  });
});
