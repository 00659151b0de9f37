import { expect, test } from "@playwright/test";

test("the built page loads with the product's name and logo", async ({ page }) => {
  await page.goto("/");
  await expect(page).toHaveTitle("VELNO Vezivud • Gestão da oficina");
  await expect(page.locator("head meta[name=theme-color]")).toHaveAttribute("content", "#172434");
  const icon = await page.request.get((await page.locator("head link[rel=icon]").getAttribute("href"))!);
  expect(icon.headers()["content-type"]).toBe("image/png");
  await expect(page.getByRole("img", { name: "VELNO Vezivud — Sistema de Gestão Automotiva" })).toBeVisible();
});
