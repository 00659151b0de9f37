// The desktop shell's bridge for command-wrapper tests: every call goes to `invoke` through a
// spy that records it; the host is removed when the test ends.
import { onTestFinished, vi } from "vitest";

export type HostInvoke = (name: string, args: Record<string, unknown>) => Promise<unknown>;

export function installDesktop(invoke: HostInvoke) {
  const spy = vi.fn(invoke);
  window.__VELNO__ = { invoke: spy };
  onTestFinished(() => {
    delete window.__VELNO__;
  });
  return spy;
}
