import { expect, test } from "@playwright/test";

// The page reaches the real core through the host's invoke primitive; other origins do not.
test("the page's invoke primitive answers values and refusals of the core", async ({ page }) => {
  await page.goto("/");
  const answers = await page.evaluate(async () => {
    const velno = (window as unknown as { __VELNO__: { invoke(name: string, args?: unknown): Promise<unknown> } })
      .__VELNO__;
    const settle = (promise: Promise<unknown>) =>
      promise.then(
        (value) => ({ ok: true, value }),
        (error) => ({ ok: false, error }),
      );
    return {
      guard: await settle(velno.invoke("set_edit_guard", { input: { dirty: false, busy: false } })),
      undecodable: await settle(velno.invoke("set_edit_guard", { input: { dirty: true } })),
      misspelt: await settle(velno.invoke("load-workspace", {})),
    };
  });
  expect(answers.guard).toEqual({ ok: true, value: null });
  expect(answers.undecodable).toEqual({
    ok: false,
    error: "invalid args `input` for command `set_edit_guard`: missing field `busy`",
  });
  expect(answers.misspelt).toEqual({ ok: false, error: "Command load-workspace not allowed by ACL" });
});

test("the page is served with its policy and an unknown file falls back to the page", async ({ request }) => {
  const page = await request.get("/assets/nao-existe-12345678.js");
  expect(page.headers()["content-type"]).toBe("text/html");
  const policy = page.headers()["content-security-policy"];
  expect(policy).toContain("script-src 'self' 'sha256-");
  expect(policy).toContain("connect-src http://127.0.0.1:4173");
  expect(policy).toContain("frame-src 'none'");
});

test("a call from another origin is refused and reaches no command", async ({ request }) => {
  for (const origin of ["http://evil.example", "http://localhost:4173", "null"]) {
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
