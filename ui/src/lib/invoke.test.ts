import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChangeSender } from "./requests";
import { createGate } from "./gate";
import { errorText } from "./errors";
import { invokeCommand, isDesktop, TransportError } from "./invoke";
import { estimatesApi } from "../screens/estimates/api";
import { serviceOrdersApi } from "../screens/service_orders/api";
import { inspectionsApi } from "../screens/inspections/api";
import { productionApi } from "../screens/production/api";
import { exportReportPdf } from "../screens/reports/api";
import { defaultReportRead } from "./labels";
import { reportEditGuard } from "../shell/editGuard";

type HostInvoke = (name: string, args: Record<string, unknown>) => Promise<unknown>;

function installDesktop(invoke: HostInvoke) {
  const spy = vi.fn(invoke);
  window.__VELNO__ = { invoke: spy };
  return spy;
}

afterEach(() => {
  delete window.__VELNO__;
  vi.unstubAllGlobals();
});

describe("outside the desktop shell", () => {
  it("rejects at once with the module's sentence and sends nothing", async () => {
    const fetchSpy = vi.fn();
    vi.stubGlobal("fetch", fetchSpy);
    expect(isDesktop()).toBe(false);
    const failure = await estimatesApi.list().catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect(errorText(failure)).toBe("Abra o aplicativo desktop para acessar os orçamentos.");
    await expect(exportReportPdf(defaultReportRead(), () => Promise.reject(new Error("no layout")))).rejects.toThrow(
      "Abra o aplicativo Windows para consultar relatórios locais.",
    );
    await expect(reportEditGuard(true, false)).resolves.toBeUndefined();
    expect(fetchSpy).not.toHaveBeenCalled();
  });
});

describe("inside the desktop shell", () => {
  it("passes the name and the input, and a refusal through unchanged", async () => {
    const host = installDesktop(() => Promise.reject("Identificador inválido."));
    const failure = await estimatesApi.get("x").catch((error: unknown) => error);
    expect(host).toHaveBeenCalledWith("get_estimate", { input: { id: "x" } });
    expect(failure).toBe("Identificador inválido.");
    expect(errorText(failure)).toBe("Identificador inválido.");
  });

  it("sends an empty arguments object for commands without input and BigInt as numbers", async () => {
    const host = installDesktop(() => Promise.resolve(null));
    await estimatesApi.list();
    await invokeCommand("save_estimate", { input: { items: [{ price_cents: 123456n }] } });
    expect(host.mock.calls).toEqual([
      ["list_estimates", {}],
      ["save_estimate", { input: { items: [{ price_cents: 123456 }] } }],
    ]);
  });

  it("exports a report PDF: snapshot, layout, bytes; a cancelled dialog resolves to null", async () => {
    const answers: Record<string, unknown> = {
      load_report_pdf_snapshot: { total: 3, generated_at: "2026-03-10T12:00:00.000Z" },
      export_report_pdf: null,
    };
    const host = installDesktop((name) => Promise.resolve(answers[name]));
    const layout = { createReportPdf: vi.fn(() => Promise.resolve(new Uint8Array([37, 80]))) };
    await expect(exportReportPdf(defaultReportRead(), () => Promise.resolve(layout))).resolves.toBeNull();
    expect(host.mock.calls[1]).toEqual(["export_report_pdf", { input: { bytes: [37, 80] } }]);
    answers.export_report_pdf = "/tmp/r.pdf";
    await expect(exportReportPdf(defaultReportRead(), () => Promise.resolve(layout))).resolves.toEqual({
      path: "/tmp/r.pdf",
      rows: 3,
      generated_at: "2026-03-10T12:00:00.000Z",
    });
  });

  it("refuses a production filter that fails its schema without sending", async () => {
    const host = installDesktop(() => Promise.resolve({}));
    await expect(productionApi.load({ view: "orders" })).rejects.toBeInstanceOf(Error);
    expect(host).not.toHaveBeenCalled();
  });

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

describe("the browser test host", () => {
  beforeEach(() => {
    window.__VELNO__ = {};
  });

  const respond = (status: number, body: string) =>
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(new Response(body, { status }))));

  it("posts the arguments to /ipc/<name>", async () => {
    respond(200, '{"ok":true}');
    await expect(invokeCommand("load_workspace")).resolves.toEqual({ ok: true });
    expect(fetch).toHaveBeenCalledWith("/ipc/load_workspace", expect.objectContaining({ method: "POST", body: "{}" }));
  });

  it("turns a 400 with a sentence into a text rejection and anything else into an open failure", async () => {
    respond(400, '"OS não encontrada."');
    await expect(invokeCommand("get_service_order", { input: { id: "x" } })).rejects.toBe("OS não encontrada.");
    respond(500, "boom");
    const failure = await invokeCommand("get_service_order").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(TransportError);
    expect(errorText(failure)).toBe("Não foi possível concluir a operação.");
    respond(400, '{"not":"a sentence"}');
    await expect(invokeCommand("x")).rejects.toBeInstanceOf(TransportError);
  });
});

describe("errorText", () => {
  it.each([
    [new Error("Falha."), "Falha."],
    ["Texto do núcleo.", "Texto do núcleo."],
    [undefined, "Não foi possível concluir a operação."],
    [{ message: "not an error object" }, "Não foi possível concluir a operação."],
    [null, "Não foi possível concluir a operação."],
  ])("%j → %j", (failure, text) => {
    expect(errorText(failure)).toBe(text);
  });
});

describe("ChangeSender", () => {
  const draft = { employee_id: "e1", action: "pay", entity_id: "t1", expected_version: 2, payload: { amount_cents: 100n } };

  it("resends the same envelope after a lost answer and forgets it after the core's answer", async () => {
    const seen: string[] = [];
    let outcome: "lost" | "refused" | "ok" = "lost";
    const sender = new ChangeSender<typeof draft & { request_id: string }>((envelope) => {
      seen.push(envelope.request_id);
      if (outcome === "lost") return Promise.reject(new TypeError("network"));
      if (outcome === "refused") return Promise.reject("Versão desatualizada.");
      return Promise.resolve("done");
    });
    await expect(sender.send(draft)).rejects.toBeInstanceOf(TypeError);
    await expect(sender.send({ ...draft, payload: { amount_cents: 100n } })).rejects.toBeInstanceOf(TypeError);
    expect(seen[1]).toBe(seen[0]);
    expect(sender.pending?.request_id).toBe(seen[0]);

    outcome = "refused";
    await expect(sender.send(draft)).rejects.toBe("Versão desatualizada.");
    expect(seen[2]).toBe(seen[0]);
    expect(sender.pending).toBeNull();

    outcome = "ok";
    await sender.send(draft);
    expect(seen[3]).not.toBe(seen[0]);
  });

  it("gives a different action a new request id", async () => {
    const seen: string[] = [];
    const sender = new ChangeSender<typeof draft & { request_id: string }>((envelope) => {
      seen.push(envelope.request_id);
      return Promise.reject(new TypeError("network"));
    });
    await sender.send(draft).catch(() => undefined);
    await sender.send({ ...draft, action: "cancel" }).catch(() => undefined);
    expect(seen[1]).not.toBe(seen[0]);
  });
});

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

  it("lets a failed read free its place", async () => {
    const gate = createGate(1);
    await expect(gate(() => Promise.reject(new Error("x")))).rejects.toThrow("x");
    await expect(gate(() => Promise.resolve(1))).resolves.toBe(1);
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
