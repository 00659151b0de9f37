import { describe, expect, it, vi } from "vitest";
import { createPdfDocument, type PdfDocument } from "../../lib/pdf/document";
import { createServiceOrderPdf, layoutServiceOrder, pdfQuantity } from "./serviceOrderPdf";
import { testOrder, testTask } from "./testOrder";
import { longValues, pagesInkedOutside, renderPdf } from "../../testing/renderedPdf";

vi.stubEnv("TZ", "America/Sao_Paulo");

// A 2 × 1 PNG.
const png =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGP4zwAE/wEHAAH/4iOeWQAAAABJRU5ErkJggg==";

interface Drawn {
  text: string;
  x: number;
  y: number;
  page: number;
}

/** Lays the order out on a real document, recording every line with its place and page. */
async function laidOut(order = testOrder(), internal = false, signatures = true) {
  const doc = await createPdfDocument({ title: "t", author: "a", creator: "c" });
  let page = 1;
  const drawn: Drawn[] = [];
  const images: number[][] = [];
  const recorder: PdfDocument = {
    ...doc,
    addPage: () => {
      doc.addPage();
      page = doc.pageCount();
    },
    setPage: (next) => {
      doc.setPage(next);
      page = next;
    },
    text: (text, x, y, options) => {
      drawn.push({ text: Array.isArray(text) ? text.join("\n") : text, x, y, page });
      doc.text(text, x, y, options);
    },
    image: (image, x, y, width, height) => {
      images.push([x, y, width, height]);
      doc.image(image, x, y, width, height);
    },
  };
  await layoutServiceOrder(recorder, order, internal, signatures);
  return { drawn, images, pages: doc.pageCount(), texts: drawn.map((line) => line.text) };
}

describe("service-order PDF", () => {
  it("keeps notes and history out of the customer document and puts them in the internal one", async () => {
    const customer = (await laidOut()).texts;
    const internal = (await laidOut(testOrder(), true)).texts;
    for (const inner of ["Nota interna da tarefa", "Nota interna do material", "Andamento e histórico", "Nota do histórico"]) {
      expect(customer).not.toContain(inner);
      expect(internal).toContain(inner);
    }
    expect(customer).toContain("Documento para o cliente | Aberta");
    expect(internal).toContain("Documento operacional interno | Aberta");
    // A production action prints its code; an order action its label.
    expect(internal.some((line) => line.endsWith("| task_block"))).toBe(true);
    expect(internal.some((line) => line.endsWith("| OS criada"))).toBe(true);
    expect(internal).toContain("Aguardando scanner");
  });

  it("prints the order's lines without prices, a metre material as Metro", async () => {
    const { texts } = await laidOut();
    expect(texts).toEqual(
      expect.arrayContaining([
        "Oficina Conceição",
        "11 5555-0000",
        "Ordem de Serviço 000042",
        "Fiat Uno | Placa ABC1D23",
        "Abertura: 10/03/2026, 10:00:00 | Previsão: 10/04/2026",
        "Responsável pela OS: Rui Damasceno",
        "OS avulsa: não representa proposta ou aprovação comercial.",
        "Freios e suspensão | Pendente | Urgente",
        "Responsável: Rui Damasceno | Previsão: 10/04/2026",
        "Cabo | 2,5 Metro | Previsto",
        "Cliente: _________________________________________",
        "Oficina: _________________________________________",
      ]),
    );
    expect(texts.join("\n")).not.toMatch(/R\$/);
  });

  it("starts at 19 mm without a logo and at 42 mm below a fitted logo", async () => {
    const plain = await laidOut();
    expect(plain.drawn[0]).toMatchObject({ text: "Oficina Conceição", x: 16, y: 19 });
    expect(plain.images).toEqual([]);
    const order = testOrder();
    const withLogo = await laidOut({ ...order, identity: { ...order.identity, workshop: { ...order.identity.workshop!, logo: png } } });
    expect(withLogo.drawn[0]).toMatchObject({ y: 42 });
    expect(withLogo.images).toEqual([[155, 15, 38, 19]]);
  });

  it("wraps long text at 178 mm, breaks pages below 274 mm and numbers every footer", async () => {
    const long = Array.from({ length: 300 }, (_, n) => `palavra${n}`).join(" ");
    const tasks = Array.from({ length: 12 }, (_, n) => testTask({ id: `t${n}`, description: `${n} ${long}` }));
    const { drawn, pages } = await laidOut(testOrder({ tasks }), true);
    expect(pages).toBeGreaterThanOrEqual(3);
    const body = drawn.filter((line) => line.y < 289);
    expect(Math.max(...body.map((line) => line.y))).toBeLessThanOrEqual(274 + 10 * 0.48 + 1.5 + 2 + 0.001);
    const continued = body.filter((line) => line.page === 2);
    expect(continued[0]!.y).toBe(22);
    const footers = drawn.filter((line) => line.y === 289);
    expect(footers.map((line) => line.text)).toEqual(
      Array.from({ length: pages }, (_, n) => `Ordem de Serviço 000042 | VELNO Vezivud | ${n + 1} / ${pages}`),
    );
    expect(footers.map((line) => line.page)).toEqual(Array.from({ length: pages }, (_, n) => n + 1));
  });

  it("leaves out the signatures on request and writes a PDF file", async () => {
    expect((await laidOut(testOrder(), false, false)).texts).not.toContain("Assinaturas manuais (opcionais)");
    const bytes = await createServiceOrderPdf(testOrder());
    const text = Array.from(bytes.subarray(0, 8), (byte) => String.fromCharCode(byte)).join("");
    expect(text.startsWith("%PDF-")).toBe(true);
  });

  it.each([
    ["labor", "Mão de obra geral"],
    ["parts", "Peças"],
    ["paint", "Pintura"],
    ["multiservice", "Centro automotivo / multisserviços"],
  ])("prints a task of %s under its label", async (specialty, label) => {
    const { texts } = await laidOut(testOrder({ tasks: [testTask({ specialty })] }));
    expect(texts).toContain(`${label} | Pendente | Urgente`);
  });

  it.each([
    [1000, "1"],
    [2500, "2,5"],
    [1, "0,001"],
    [1234567, "1.234,567"],
  ])("prints %d thousandths as %s", (milli, text) => {
    expect(pdfQuantity(milli)).toBe(text);
  });
});

describe("the service-order PDF as printed", () => {
  it.each(longValues)("keeps a long %s inside the margins", async (name, value) => {
    const order = testOrder();
    const identity = { ...order.identity, customer: { name: value.slice(0, 120) } };
    const tasks = [testTask({ description: value, notes: value }), testTask({ id: "t2", description: value.slice(0, 160), specialty: "labor" })];
    const materials = order.materials.map((material) => ({ ...material, description: value, notes: value }));
    const bytes = await createServiceOrderPdf(testOrder({ identity, tasks, materials, notes: value }), true);
    const pages = renderPdf(bytes, `service-order-${name.replace(/ /g, "-")}`);
    expect(pagesInkedOutside(pages, 16, 194)).toEqual([]);
  });
});
