import net from "node:net";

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

// Sends raw bytes and reads until the host closes the connection.
function rawExchange(port: number, request: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, "127.0.0.1", () => socket.write(request));
    let answer = "";
    socket.setEncoding("latin1");
    socket.on("data", (chunk) => (answer += chunk));
    socket.on("end", () => resolve(answer));
    socket.on("error", reject);
  });
}

test("a foreign request is refused on its headers and cannot bring the host down", async ({ request, baseURL }) => {
  const port = Number(new URL(baseURL!).port);
  // Ill-formed UTF-8 in the name, and a body announced but never sent: refused at once, unread.
  const refused = await rawExchange(
    port,
    `POST /ipc/%FF%FEload HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nOrigin: http://evil.example\r\n` +
      "Content-Type: application/json\r\nContent-Length: 536870912\r\n\r\n",
  );
  expect(refused.startsWith("HTTP/1.1 403 ")).toBe(true);
  expect(refused).toContain("not allowed by ACL");
  const guard = await request.post("/ipc/set_edit_guard", {
    headers: { Origin: new URL(baseURL!).origin },
    data: { input: { dirty: false, busy: false } },
  });
  expect(guard.status()).toBe(200);
});

test("a Host or Origin header given twice is refused and reaches no command", async ({ baseURL }) => {
  const port = Number(new URL(baseURL!).port);
  const own = new URL(baseURL!).origin;
  const body = JSON.stringify({ input: { dirty: true, busy: true } });
  for (const headers of [
    `Host: 127.0.0.1:${port}\r\nOrigin: http://evil.example\r\nOrigin: ${own}\r\n`,
    `Host: evil.example\r\nHost: 127.0.0.1:${port}\r\nOrigin: ${own}\r\n`,
  ]) {
    const answer = await rawExchange(
      port,
      `POST /ipc/set_edit_guard HTTP/1.1\r\n${headers}Content-Type: application/json\r\n` +
        `Content-Length: ${body.length}\r\n\r\n${body}`,
    );
    expect(answer.startsWith("HTTP/1.1 400 ")).toBe(true);
  }
});

test("bodies wait for room instead of piling up in the host", async ({ request, baseURL }) => {
  const port = Number(new URL(baseURL!).port);
  const own = new URL(baseURL!).origin;
  const head = (length: number) =>
    `POST /ipc/set_edit_guard HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nOrigin: ${own}\r\n` +
    `Content-Type: application/json\r\nContent-Length: ${length}\r\n\r\n`;
  // A body of 500 MiB announced and never sent holds nearly all the room.
  const holder = net.connect(port, "127.0.0.1", () => holder.write(head(500 * 1024 * 1024)));
  holder.on("error", () => {});
  await new Promise((resolve) => setTimeout(resolve, 300));
  // A small call still fits and is answered.
  const small = await request.post("/ipc/set_edit_guard", { headers: { Origin: own }, data: { input: { dirty: false, busy: false } } });
  expect(small.status()).toBe(200);
  // 20 MiB does not fit: sent whole, it is answered only once the holder has gone.
  const call = JSON.stringify({ input: { dirty: false, busy: false } });
  const waiting = rawExchange(port, head(20 * 1024 * 1024) + call + " ".repeat(20 * 1024 * 1024 - call.length));
  let answered = false;
  void waiting.then(() => (answered = true));
  await new Promise((resolve) => setTimeout(resolve, 1000));
  expect(answered).toBe(false);
  holder.destroy();
  expect((await waiting).startsWith("HTTP/1.1 200 ")).toBe(true);
});
