import { expect, test } from "@playwright/test";

test("the built page loads and shows the product name", async ({ page }) => {
  await page.goto("/");
  await expect(page.getByRole("heading", { name: "VELNO Vezivud" })).toBeVisible();
});
