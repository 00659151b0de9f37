import { expect, test } from "@playwright/test";

test("the built page loads with the product's name and logo", async ({ page }) => {
  await page.goto("/");
  await expect(page).toHaveTitle("VELNO Vezivud");
  await expect(page.getByRole("img", { name: "VELNO Vezivud — Sistema de Gestão Automotiva" })).toBeVisible();
});
