import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ChangeSender } from "./requests";
import { createGate } from "./gate";
import { errorText } from "./errors";
import { invokeCommand, isDesktop, TransportError } from "./invoke";
import { sliceBytes } from "./parseAnswer";
import { estimatesApi } from "../screens/estimates/api";
import { exportReportPdf } from "../screens/reports/api";
import { defaultReportRead } from "./labels";
import { reportEditGuard } from "../shell/editGuard";
import { installDesktop } from "../testing/desktopHost";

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
      "Abra o aplicativo desktop para consultar relatórios locais.",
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

  it("hands the host the arguments as JSON text and treats a lost answer as an open failure", async () => {
    const send = vi.fn(() => Promise.reject(new TypeError("Load failed")));
    window.__VELNO__ = { send };
    const failure = await invokeCommand("change_finance", { input: { amount_cents: 5n } }).catch((error: unknown) => error);
    expect(send).toHaveBeenCalledWith("change_finance", '{"input":{"amount_cents":5}}');
    expect(failure).toBeInstanceOf(TransportError);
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

  it("decodes the answer's bytes as UTF-8, and an answer that breaks off is an open failure", async () => {
    respond(200, '{"nome":"Conceição Ávila 🚗"}');
    await expect(invokeCommand("load_workspace")).resolves.toEqual({ nome: "Conceição Ávila 🚗" });
    const broken = new ReadableStream({
      start(controller) {
        controller.enqueue(new TextEncoder().encode('{"customers":['));
        controller.error(new TypeError("Load failed"));
      },
    });
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(new Response(broken, { status: 200 }))));
    await expect(invokeCommand("load_workspace")).rejects.toBeInstanceOf(TransportError);
  });

  it("reads an answer bigger than a slice as its pieces arrive, cut anywhere", async () => {
    const customers = Array.from({ length: 40_000 }, (_, index) => ({ id: `c${index}`, name: `Conceição 🚗 "${index}"`, notes: "},{" }));
    const text = JSON.stringify({ customers, vehicles: [] });
    expect(text.length).toBeGreaterThan(2 * sliceBytes);
    const bytes = new TextEncoder().encode(text);
    const pieces = new ReadableStream<Uint8Array>({
      start(controller) {
        for (let from = 0; from < bytes.length; from += 65_537) controller.enqueue(bytes.slice(from, from + 65_537));
        controller.close();
      },
    });
    vi.stubGlobal("fetch", vi.fn(() => Promise.resolve(new Response(pieces, { status: 200 }))));
    const answer = await invokeCommand("load_workspace");
    expect(JSON.stringify(answer)).toBe(text);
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

describe("the gate", () => {
  it("lets a failed read free its place", async () => {
    const gate = createGate(1);
    await expect(gate(() => Promise.reject(new Error("x")))).rejects.toThrow("x");
    await expect(gate(() => Promise.resolve(1))).resolves.toBe(1);
  });
});
