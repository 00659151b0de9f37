import { describe, expect, it } from "vitest";
import { installDesktop } from "../../testing/desktopHost";
import { serviceOrdersApi } from "./api";

describe("serviceOrdersApi", () => {
  it("makes a new request id per service-order change unless one is handed in", async () => {
    const host = installDesktop(() => Promise.resolve({}));
    await serviceOrdersApi.change("o1", 3, "e1", "note", {});
    await serviceOrdersApi.change("o1", 3, "e1", "note", {});
    await serviceOrdersApi.change("o1", 3, "e1", "note", {}, "kept-id");
    const ids = host.mock.calls.map(([, args]) => (args.input as { request_id: string }).request_id);
    expect(ids[0]).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    expect(ids[1]).not.toBe(ids[0]);
    expect(ids[2]).toBe("kept-id");
    expect(host.mock.calls[0]![1].input).toMatchObject({ source: "order_form", expected_version: 3 });
  });
});
