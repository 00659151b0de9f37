// In a file of its own: the read limit is shared by the module, and the wrapper tests leave reads hanging.
import { describe, expect, it, vi } from "vitest";
import { installDesktop } from "../../testing/desktopHost";
import { readThumbnail } from "./api";

describe("readThumbnail", () => {
  it("keeps thirty reads to two in flight, started in call order, a failure freeing its place", async () => {
    const started: string[] = [];
    const finish = new Map<string, (ok: boolean) => void>();
    let inFlight = 0;
    let most = 0;
    installDesktop((_name, args) => {
      const id = (args.input as { photo_id: string }).photo_id;
      started.push(id);
      inFlight += 1;
      most = Math.max(most, inFlight);
      return new Promise((resolve, reject) =>
        finish.set(id, (ok) => {
          inFlight -= 1;
          if (ok) resolve(`data:${id}`);
          else reject("Fotografia ausente. Restaure o backup completo.");
        }),
      );
    });
    const ids = Array.from({ length: 30 }, (_, n) => `p${n}`);
    const settled = Promise.allSettled(ids.map((id) => readThumbnail(id)));
    for (const [n, id] of ids.entries()) {
      await vi.waitFor(() => expect(finish.has(id)).toBe(true));
      finish.get(id)!(n % 3 !== 0);
    }
    expect((await settled).map((result) => result.status)).toEqual(ids.map((_, n) => (n % 3 === 0 ? "rejected" : "fulfilled")));
    expect(started).toEqual(ids);
    expect(most).toBe(2);
  });
});
