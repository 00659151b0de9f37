import { expect, test } from "@playwright/test";

type Answer = { status: number; body: unknown };

// The page reaches the real core through the host; other origins do not.
test("the page is marked as hosted and its calls reach the core's values and refusals", async ({ page }) => {
  await page.goto("/");
  const answers = await page.evaluate(async () => {
    const call = async (name: string, args: unknown): Promise<Answer> => {
      const response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      return { status: response.status, body: await response.json() };
    };
    return {
      marked: "__VELNO__" in window,
      guard: await call("set_edit_guard", { input: { dirty: false, busy: false } }),
      undecodable: await call("set_edit_guard", { input: { dirty: true } }),
      misspelt: await call("load-workspace", {}),
    };
  });
  expect(answers.marked).toBe(true);
  expect(answers.guard).toEqual({ status: 200, body: null });
  expect(answers.undecodable).toEqual({
    status: 400,
    body: "invalid args `input` for command `set_edit_guard`: missing field `busy`",
  });
  expect(answers.misspelt).toEqual({ status: 400, body: "Command load-workspace not allowed by ACL" });
});

test("the page is served with its policy and an unknown file falls back to the page", async ({ request, baseURL }) => {
  const page = await request.get("/assets/nao-existe-12345678.js");
  expect(page.headers()["content-type"]).toBe("text/html");
  const policy = page.headers()["content-security-policy"];
  expect(policy).toContain("script-src 'self' 'sha256-");
  expect(policy).toContain(`connect-src ${new URL(baseURL!).origin}`);
  expect(policy).toContain("frame-src 'none'");
});

test("a call from another origin is refused and reaches no command", async ({ request, baseURL }) => {
  for (const origin of ["http://evil.example", `http://localhost:${new URL(baseURL!).port}`, "null"]) {
    const response = await request.post("/ipc/set_edit_guard", {
      headers: { Origin: origin, "Content-Type": "application/json" },
      data: { input: { dirty: true, busy: true } },
    });
    expect(response.status()).toBe(403);
    expect(await response.json()).toBe("Command set_edit_guard not allowed by ACL");
  }
  const withoutOrigin = await request.post("/ipc/set_edit_guard", { data: { input: { dirty: true, busy: true } } });
  expect(withoutOrigin.status()).toBe(403);
});
