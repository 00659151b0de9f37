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

describe("serviceOrdersApi outside the desktop application", () => {
  it("rejects every method with the module's sentence and invokes nothing", async () => {
    const sentence = "Abra o aplicativo desktop para acessar as ordens de serviço.";
    await expect(serviceOrdersApi.list()).rejects.toThrow(sentence);
    await expect(serviceOrdersApi.change("o1", 1, "e1", "note", {})).rejects.toThrow(sentence);
    await expect(serviceOrdersApi.export(new Uint8Array([37, 80]), 12)).rejects.toThrow(sentence);
  });
});

describe("serviceOrdersApi.export", () => {
  it("hands the PDF bytes as numbers with the order number", async () => {
    const host = installDesktop(() => Promise.resolve("/tmp/OS-000012.pdf"));
    await expect(serviceOrdersApi.export(new Uint8Array([37, 80, 255]), 12)).resolves.toBe("/tmp/OS-000012.pdf");
    expect(host.mock.calls[0]).toEqual(["export_service_order_pdf", { input: { bytes: [37, 80, 255], number: 12 } }]);
  });
});
