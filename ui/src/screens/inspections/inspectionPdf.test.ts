import { describe, expect, it } from "vitest";
import type { PdfDocument } from "../../lib/pdf/document";
import { createInspectionPdf, layInspection } from "./inspectionPdf";
import { newInspectionDraft, type InspectionDetail, type InspectionIdentity } from "./inspectionModel";
import { longValues, pagesInkedOutside, renderPdf } from "../../testing/renderedPdf";

interface Drawn {
  page: number;
  kind: "text" | "image" | "rect";
  text?: string;
  x: number;
  y: number;
  width?: number;
  height?: number;
  colour?: string;
}

/** A document that records what is drawn where; every character is 2 mm wide, "fake:WxH" is an image. */
function recordingDocument() {
  const drawn: Drawn[] = [];
  let pages = 1;
  let page = 1;
  let fill = "";
  const doc: PdfDocument = {
    width: 210,
    height: 297,
    addPage: () => {
      pages += 1;
      page = pages;
    },
    setPage: (next) => {
      page = next;
    },
    pageCount: () => pages,
    font: () => {},
    textColor: () => {},
    drawColor: () => {},
    fillColor: (hex) => {
      fill = hex;
    },
    lineWidth: () => {},
    text: (text, x, y) => void drawn.push({ page, kind: "text", text: String(text), x, y }),
    textWidth: (text) => text.length * 2,
    splitText: (text, width) => {
      const perLine = Math.max(1, Math.floor(width / 2));
      return text.split("\n").flatMap((line) => (line === "" ? [""] : (line.match(new RegExp(`.{1,${perLine}}`, "g")) ?? [])));
    },
    line: () => {},
    fillRect: (x, y, width, height) => void drawn.push({ page, kind: "rect", x, y, width, height, colour: fill }),
    circle: () => {},
    closedPath: () => {},
    readImage: async (dataUrl) => {
      const [width, height] = dataUrl.replace("fake:", "").split("x").map(Number) as [number, number];
      return { dataUrl, format: "JPEG", width, height };
    },
    image: (_image, x, y, width, height) => void drawn.push({ page, kind: "image", x, y, width, height }),
    bytes: () => new Uint8Array(),
  };
  return { doc, drawn, texts: () => drawn.filter((entry) => entry.kind === "text").map((entry) => entry.text!) };
}

const identity: InspectionIdentity = {
  workshop: { name: "Oficina Conceição", phone: "", email: "", address: "", logo: null },
  vehicle: { brand: "Fiat", model: "Uno", plate: "ABC1D23", year: 2015, color: "Prata" },
  customer: { name: "Maria Lima", phone: "", document: "" },
};

const damageId = "0d7a3c4e-1b2f-4a5d-9e6f-7a8b9c0d1e2f";

function inspection(patch: Partial<InspectionDetail> = {}): InspectionDetail {
  return {
    ...newInspectionDraft("6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b", "general"),
    checklist_template: null,
    id: "5e6f7a8b-9c0d-4e1f-8a2b-3c4d5e6f7a8b",
    number: 42,
    inspected_at: "2026-03-05T14:30",
    status: "draft",
    version: 2,
    created_at: "2026-03-05T17:30:00.000Z",
    updated_at: "2026-03-05T17:30:00.000Z",
    completed_at: null,
    snapshot: null,
    history: [],
    photos: [],
    ...patch,
  };
}

async function lay(detail: InspectionDetail, options: { logo?: string; signatures?: boolean; photoSizes?: Record<string, string> } = {}) {
  const recording = recordingDocument();
  const printed = { ...identity, workshop: { ...identity.workshop, logo: options.logo ?? null } };
  await layInspection(recording.doc, detail, printed, async (id) => options.photoSizes?.[id] ?? "fake:800x600", options.signatures ?? true);
  return recording;
}

describe("the inspection PDF", () => {
  it("starts with the name at 20 without logo; a 400 × 100 logo is drawn 40 × 10 and the name follows 5 below", async () => {
    const plain = await lay(inspection());
    expect(plain.drawn.find((entry) => entry.text === "Oficina Conceição")).toMatchObject({ x: 16, y: 20 });
    const withLogo = await lay(inspection(), { logo: "fake:400x100" });
    expect(withLogo.drawn.find((entry) => entry.kind === "image")).toMatchObject({ x: 16, y: 20, width: 40, height: 10 });
    expect(withLogo.drawn.find((entry) => entry.text === "Oficina Conceição")).toMatchObject({ y: 35 });
  });

  it("writes the number padded in the heading and running header, mileage grouped, contact lines", async () => {
    const { texts, drawn } = await lay(inspection({ mileage: 123456, fuel: "1/2" }));
    expect(texts()).toContain("VISTORIA Nº 000042 | Rascunho");
    expect(texts()).toContain("Quilometragem: 123.456 km | Combustível: 1/2");
    expect(texts()).toContain("Data/hora: 05/03/2026, 14:30:00 | Responsável: Não informado");
    expect(texts()).toContain("—"); // no phone nor e-mail
    expect(texts()).toContain("Contato: Não informado | Documento: Não informado");
    const contact = { ...identity, customer: { name: "Maria Lima", phone: "5511912345678", document: "52998224725" } };
    const recording = recordingDocument();
    await layInspection(recording.doc, inspection(), contact, async () => "fake:800x600", true);
    expect(recording.texts()).toContain("Contato: 5511912345678 | Documento: 52998224725");
    const pages = Math.max(...drawn.map((entry) => entry.page));
    expect(pages).toBeGreaterThan(1);
    for (let page = 1; page <= pages; page += 1) {
      const onPage = drawn.filter((entry) => entry.page === page).map((entry) => entry.text);
      expect(onPage).toContain(`Página ${page} de ${pages}`);
      expect(onPage.includes("Oficina Conceição | Vistoria 000042")).toBe(page > 1);
    }
    const empty = await lay(inspection());
    expect(empty.texts()).toContain("Quilometragem: Não informada | Combustível: Não informado");
  });

  it("counts a panel once for two damages on it and lists a damage without panel by its region", async () => {
    const damages = [
      { body_panel_code: "Hood", severity: "light", id: damageId, region: "Capô", kind: "Risco", description: "Risco", notes: "" },
      { body_panel_code: "Hood", severity: null, id: "1d7a3c4e-1b2f-4a5d-9e6f-7a8b9c0d1e2f", region: "Capô", kind: "Amassado", description: "Amassado", notes: "" },
      { body_panel_code: null, severity: null, id: "2d7a3c4e-1b2f-4a5d-9e6f-7a8b9c0d1e2f", region: "Interior", kind: "Outro", description: "Banco", notes: "" },
    ];
    const { texts } = await lay(inspection({ damages }));
    expect(texts()).toContain("1 peça(s) afetada(s) | 3 avaria(s) registrada(s)");
    expect(texts()).toContain("Peças: Capô");
    expect(texts().some((text) => text.startsWith("1 avaria(s) sem peça detalhada"))).toBe(true);
    expect(texts()).toContain("2"); // the hood's badge
    // The cell is wrapped to its column: its lines follow each other.
    expect(texts().join("")).toContain("3. Interior (sem peça detalhada)");
  });

  it("fits photos into 178 × 95 centred, numbering the linked damage", async () => {
    const damages = [{ body_panel_code: "Hood", severity: null, id: damageId, region: "Capô", kind: "Risco", description: "Risco", notes: "" }];
    const photos = [
      { id: "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c51", region: "Frente", damage_id: damageId, caption: "Capô", position: 0, width: 2400, height: 1800, bytes: 1 },
      { id: "a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c52", region: "Traseira", damage_id: null, caption: "", position: 1, width: 1000, height: 200, bytes: 1 },
    ];
    const { drawn, texts } = await lay(inspection({ damages, photos }), {
      photoSizes: { [photos[0]!.id]: "fake:2400x1800", [photos[1]!.id]: "fake:1000x200" },
    });
    const images = drawn.filter((entry) => entry.kind === "image");
    expect(images[0]!.width).toBeCloseTo(126.667, 3);
    expect(images[0]!.height).toBe(95);
    expect(images[0]!.x).toBeCloseTo(16 + (178 - 126.667) / 2, 3);
    expect(images[1]!.width).toBe(178);
    expect(images[1]!.height).toBeCloseTo(35.6, 6);
    expect(texts()).toContain("Foto 1 — Frente / Avaria 1: Capô");
    expect(texts()).toContain("Foto 2 — Traseira");
    expect(texts()).toContain("Foto(s) 1");
  });

  it("lists only the newest 20 of 25 events, oldest of them first", async () => {
    const history = Array.from({ length: 25 }, (_, n) => ({
      sequence: n + 1,
      action: n === 0 ? "created" : "unknown_action",
      actor: n === 24 ? "" : `Pessoa ${n + 1}`,
      detail: "",
      created_at: "2026-03-05T17:30:00.000Z",
    }));
    const { texts } = await lay(inspection({ history }));
    expect(texts()).toContain("Últimos 20 de 25 evento(s). Histórico completo disponível no aplicativo.");
    const events = texts().filter((text) => text.includes(" | Registro de alteração | "));
    expect(events).toHaveLength(20);
    expect(events[0]).toContain("Pessoa 6");
    expect(events.at(-1)).toContain("Registro local");
    expect(texts().some((text) => text.includes("Vistoria criada"))).toBe(false);
  });

  it("splits a row taller than a page, repeating the header band and shading every slice of an odd row", async () => {
    const description = Array.from({ length: 80 }, (_, n) => `linha ${n}`).join("\n");
    const damages = [{ body_panel_code: "Hood", severity: null, id: damageId, region: "Capô", kind: "Risco", description, notes: "" }];
    const { drawn } = await lay(inspection({ damages }), { signatures: false });
    const bands = drawn.filter((entry) => entry.kind === "rect" && entry.colour === "#172434");
    const shading = drawn.filter((entry) => entry.kind === "rect" && entry.colour === "#f5f6f8");
    expect(bands.length).toBeGreaterThan(1);
    expect(shading).toHaveLength(bands.length);
    expect(new Set(bands.map((band) => band.page)).size).toBe(bands.length);
    for (const slice of shading) expect(slice.y + slice.height!).toBeLessThanOrEqual(275);
    const lines = drawn.filter((entry) => entry.text?.startsWith("linha "));
    expect(lines).toHaveLength(80);
  });

  it("leaves the signatures out when asked, and prints them by default", async () => {
    expect((await lay(inspection(), { signatures: false })).texts()).not.toContain("Assinaturas manuais");
    expect((await lay(inspection())).texts()).toEqual(expect.arrayContaining(["Assinaturas manuais", "Responsável pela vistoria", "Cliente / proprietário"]));
  });
});

describe("the inspection PDF as printed", () => {
  it.each(longValues)("keeps a long %s inside the margins", async (name, value) => {
    const damages = [
      { body_panel_code: "Hood", severity: "high", id: damageId, region: value.slice(0, 80), kind: value.slice(0, 60), description: value, notes: value },
      { body_panel_code: null, severity: null, id: `${damageId.slice(0, -1)}0`, region: value, kind: "Risco", description: value, notes: "" },
    ];
    const customer = { name: value.slice(0, 120), phone: "11912345678", document: "52998224725" };
    const detail = inspection({ damages, notes: value, responsible: value.slice(0, 120) });
    const bytes = await createInspectionPdf(detail, identity.workshop, { ...identity.vehicle, model: value.slice(0, 80) }, customer, async () => "", true);
    const pages = renderPdf(bytes, `inspection-${name.replace(/ /g, "-")}`);
    expect(pagesInkedOutside(pages, 16, 194)).toEqual([]);
  });
});
