// Calls a core command from the page, as the page does under the test host.
import type { Page } from "@playwright/test";

/** Calls `name` with the arguments object `args`; answers the value, or the refusal with `ok` false. */
export async function core<T = unknown>(
  page: Page,
  name: string,
  args: Record<string, unknown> = {},
): Promise<{ ok: boolean; value: T }> {
  return page.evaluate(
    async ({ name, args }) => {
      const response = await fetch(`/ipc/${name}`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify(args),
      });
      return { ok: response.status === 200, value: await response.json() };
    },
    { name, args },
  );
}
