// Commands called the way the page calls them under the test host.
import { expect, type Page } from "@playwright/test";

/** Answers the command's value or its refusal. */
export async function core<T = unknown>(page: Page, name: string, input?: unknown): Promise<{ ok: boolean; value: T }> {
  return page.evaluate(
    async ({ name, input }) => {
      const response = await fetch(`/ipc/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: input === undefined ? "" : JSON.stringify({ input }),
      });
      return { ok: response.status === 200, value: await response.json() };
    },
    { name, input },
  );
}

/** The value of a command that must succeed. */
export async function value<T>(page: Page, name: string, input?: unknown): Promise<T> {
  const answer = await core<T>(page, name, input);
  expect(answer.ok, `${name}: ${JSON.stringify(answer.value)}`).toBe(true);
  return answer.value;
}
