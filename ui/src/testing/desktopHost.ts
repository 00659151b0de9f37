// The desktop shell's bridge for command-wrapper tests: every call goes to `invoke` through a
// spy that records it with its parsed arguments; the host is removed when the test ends.
import { onTestFinished, vi } from "vitest";
import type { VelnoHost } from "../lib/invoke";

export type HostInvoke = (name: string, args: Record<string, unknown>) => Promise<unknown>;

/**
 * A host whose `send` answers as the desktop does: 200 with the value's JSON, 400 with a
 * refusal sentence thrown as a string; any other throw is a call whose answer never arrived.
 */
export function hostAnswering(invoke: HostInvoke): VelnoHost {
  return {
    send: async (name, body) => {
      const args = JSON.parse(body) as Record<string, unknown>;
      try {
        return new Response(JSON.stringify((await invoke(name, args)) ?? null), { status: 200 });
      } catch (refusal) {
        if (typeof refusal === "string") return new Response(JSON.stringify(refusal), { status: 400 });
        throw refusal;
      }
    },
  };
}

export function installDesktop(invoke: HostInvoke) {
  const spy = vi.fn(invoke);
  window.__VELNO__ = hostAnswering(spy);
  onTestFinished(() => {
    delete window.__VELNO__;
  });
  return spy;
}
