import { expect, test } from "@playwright/test";

test("the built page loads as a browser preview without a database", async ({ page }) => {
  await page.goto("/");
  await expect(page.getByRole("heading", { level: 1, name: "Visão geral" })).toBeVisible();
  await expect(page.getByText("Prévia da interface · sem banco de dados")).toBeVisible();
  await expect(page.getByText("Prévia web")).toBeVisible();
});
