import { describe, expect, it, vi } from "vitest";
import { installDesktop } from "../../testing/desktopHost";
import { inspectionsApi } from "./api";

describe("thumbnail reads", () => {
  it("run two at a time; the third starts when either ends, in arrival order", async () => {
    const pending = new Map<string, (value: string) => void>();
    installDesktop((_name, args) => {
      const id = (args.input as { photo_id: string }).photo_id;
      return new Promise((resolve) => pending.set(id, resolve));
    });
    const reads = ["a", "b", "c", "d"].map((id) => inspectionsApi.photo(id));
    await Promise.resolve();
    expect([...pending.keys()]).toEqual(["a", "b"]);
    pending.get("b")!("B");
    await expect(reads[1]).resolves.toBe("B");
    await vi.waitFor(() => expect([...pending.keys()]).toEqual(["a", "b", "c"]));
    pending.get("a")!("A");
    await vi.waitFor(() => expect([...pending.keys()]).toEqual(["a", "b", "c", "d"]));
    // The gate is shared by the module: leave it empty for the next test.
    pending.get("c")!("C");
    pending.get("d")!("D");
    await expect(Promise.all(reads)).resolves.toEqual(["A", "B", "C", "D"]);
  });

  it("does not queue full photographs behind thumbnails", async () => {
    const host = installDesktop(() => new Promise(() => undefined));
    inspectionsApi.photo("a");
    inspectionsApi.photo("b");
    inspectionsApi.photo("c", false);
    await Promise.resolve();
    expect(host).toHaveBeenCalledTimes(3);
  });
});
