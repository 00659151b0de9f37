import { describe, expect, it } from "vitest";
import { eachPage, fitIntoBox, layRow, pageLabel, PageFlow, type RowSlice, type RowSlicing } from "./geometry";

describe("fitIntoBox", () => {
  it.each([
    // the inspection's letterhead box and photo box, the estimate's logo box
    { pixels: [400, 100], box: [40, 23], drawn: [40, 10] },
    { pixels: [2400, 1800], box: [178, 95], drawn: [126.667, 95] },
    { pixels: [1000, 200], box: [178, 95], drawn: [178, 35.6] },
    { pixels: [100, 200], box: [40, 22], drawn: [11, 22] },
    // small images are enlarged
    { pixels: [20, 10], box: [40, 23], drawn: [40, 20] },
  ])("fits $pixels into $box as $drawn", ({ pixels, box, drawn }) => {
    const size = fitIntoBox(pixels[0]!, pixels[1]!, box[0]!, box[1]!);
    expect(size.width).toBeCloseTo(drawn[0]!, 3);
    expect(size.height).toBeCloseTo(drawn[1]!, 3);
  });
});

describe("PageFlow", () => {
  it("starts a new page only when the height would pass the limit", () => {
    let pages = 1;
    const flow = new PageFlow(265, 275, () => {
      pages += 1;
      return 22;
    });
    flow.room(10); // exactly at the limit: stays
    expect([pages, flow.y]).toEqual([1, 265]);
    flow.room(10.01);
    expect([pages, flow.y]).toEqual([2, 22]);
    expect(flow.left()).toBe(253);
  });
});

// A table as the inspection lays it: 4 mm lines, 8 mm padding, a 10 mm header band on every
// new page that starts at 22, rows under 230 mm never split.
function inspectionTable(startY: number) {
  const events: string[] = [];
  const flow = new PageFlow(startY, 275, () => {
    events.push("page");
    return 22;
  });
  const slicing: RowSlicing = { lineHeight: 4, padding: 8, minimumRoom: 16, keepWhole: (height) => height < 230 };
  const drawing = {
    breakPage: (continued: boolean) => {
      flow.newPage();
      events.push(continued ? "header (continued)" : "header");
      flow.y += 10;
    },
    drawSlice: (slice: RowSlice) => events.push(`slice ${slice.first}+${slice.count} at ${flow.y} (${slice.height})`),
  };
  return { flow, events, lay: (lines: number) => layRow(flow, lines, slicing, drawing) };
}

describe("layRow", () => {
  it("draws a row that fits in one slice", () => {
    const table = inspectionTable(100);
    expect(table.lay(3)).toBe(true);
    expect(table.events).toEqual(["slice 0+3 at 100 (20)"]);
    expect(table.flow.y).toBe(120);
  });

  it("moves a row that fits on a page whole to the next page, header first", () => {
    const table = inspectionTable(250);
    table.lay(5); // 28 mm: 278 > 275
    expect(table.events).toEqual(["page", "header", "slice 0+5 at 32 (28)"]);
  });

  it("splits a row taller than 230 mm over pages, the header repeated on each", () => {
    const table = inspectionTable(100);
    table.lay(60); // 248 mm
    expect(table.events).toEqual([
      "slice 0+41 at 100 (172)", // floor((275 − 100 − 8) / 4) = 41 lines
      "page",
      "header (continued)",
      "slice 41+19 at 32 (84)",
    ]);
    expect(table.flow.y).toBe(116);
  });

  it("starts a slice on a new page when less than the minimum room is left", () => {
    const table = inspectionTable(263); // 12 mm left; a 1-line row (12 mm) fits whole but not the slice rule
    table.lay(1);
    expect(table.events).toEqual(["page", "header", "slice 0+1 at 32 (12)"]);
  });

  it("answers false, drawing nothing, when a new page leaves no room for one line", () => {
    // The report's table (limit 193, 4 mm padding, 8 mm minimum) under a header band that fills
    // the page: 186 leaves 7 mm, the new page leaves 6 mm, and (6 − 4) / 4 holds no line.
    const flow = new PageFlow(186, 193, () => 27);
    const drawn: RowSlice[] = [];
    const laid = layRow(flow, 2, { lineHeight: 4, padding: 4, minimumRoom: 8 }, {
      breakPage: () => {
        flow.newPage();
        flow.y += 160;
      },
      drawSlice: (slice) => drawn.push(slice),
    });
    expect(laid).toBe(false);
    expect(drawn).toEqual([]);
  });
});

describe("page footers", () => {
  it("visits every page once all exist, with the final count", () => {
    const visited: string[] = [];
    let current = 3;
    eachPage({ pageCount: () => 3, setPage: (page) => void (current = page) }, (page, count) =>
      visited.push(`${current}:${pageLabel(page, count)}`),
    );
    expect(visited).toEqual(["1:Página 1 de 3", "2:Página 2 de 3", "3:Página 3 de 3"]);
  });
});
