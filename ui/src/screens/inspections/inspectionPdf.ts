// The printed reception record of an inspection: an A4 document laid out from the inspection,
// whom it concerns and its stored photographs, signed by hand at the workshop. The core only
// saves the bytes. Loaded on the first "Gerar PDF".
import { createPdfDocument, type PathSegment, type PdfDocument } from "../../lib/pdf/document";
import { eachPage, fitIntoBox, layRow, pageLabel, PageFlow, type RowSlicing } from "../../lib/pdf/geometry";
import { labelOf } from "../../lib/labels";
import {
  checklistStateLabels,
  inspectionStatusLabels,
  localDateTime,
  templateItems,
  type InspectionDetail,
  type InspectionIdentity,
} from "./inspectionModel";
import { damagePlace, findPanel, panelCounts, parsePath, severityLabels, vehicleOutline, vehiclePanels } from "./vehiclePanels";

const ink = "#172434";
const ruleColour = "#E5E9EE";
const muted = "#718092";
const legendColour = "#526377";
const left = 16;
const right = 194;
const width = 178;
const limit = 275;
const mapScale = 0.24;
const mapLeft = 62;

const historyLabels: Readonly<Record<string, string>> = {
  created: "Vistoria criada",
  saved: "Rascunho salvo",
  completed: "Vistoria concluída",
  cancelled: "Vistoria cancelada",
  photo_added: "Foto anexada",
  photo_removed: "Foto removida do relatório",
  damage_added: "Avaria adicionada",
  damage_updated: "Avaria editada",
  damage_removed: "Avaria removida logicamente",
  body_panel_changed: "Peça alterada",
  severity_changed: "Gravidade alterada",
  damage_photo_linked: "Foto vinculada à avaria",
  damage_photo_unlinked: "Foto desvinculada da avaria",
};

const tableColumns = [
  { title: "Peça / região", x: 16, width: 42 },
  { title: "Tipo", x: 58, width: 26 },
  { title: "Gravidade", x: 84, width: 22 },
  { title: "Descrição / observações", x: 106, width: 64 },
  { title: "Fotos", x: 170, width: 24 },
];

/** Damage rows: 4 mm lines under 8 mm of padding; a row under 230 mm is never split. */
const damageRows: RowSlicing = { lineHeight: 4, padding: 8, minimumRoom: 16, keepWhole: (height) => height < 230 };

export type PhotoLoader = (photoId: string) => Promise<string>;

const padded = (number: number) => String(number).padStart(6, "0");
const orNot = (text: string | number | null | undefined, absent: string) =>
  text === null || text === undefined || text === "" ? absent : String(text);

/** 123456 → "123.456". */
export function groupedMileage(mileage: number): string {
  return String(mileage).replace(/\B(?=(\d{3})+(?!\d))/g, ".");
}

/** The PDF of an inspection as bytes; a completed inspection prints its frozen identity. */
export async function createInspectionPdf(
  inspection: InspectionDetail,
  workshop: InspectionIdentity["workshop"],
  vehicle: InspectionIdentity["vehicle"],
  customer: InspectionIdentity["customer"],
  loadPhoto: PhotoLoader,
  signatures = true,
): Promise<Uint8Array> {
  const identity: InspectionIdentity = inspection.snapshot ?? { workshop, vehicle, customer };
  const doc = await createPdfDocument({
    title: `Vistoria ${inspection.number} — ${identity.vehicle.plate}`,
    author: identity.workshop.name,
    creator: "VELNO Vezivud",
  });
  await layInspection(doc, inspection, identity, loadPhoto, signatures);
  return doc.bytes();
}

/** Lays the whole document on `doc`. */
export async function layInspection(
  doc: PdfDocument,
  inspection: InspectionDetail,
  identity: InspectionIdentity,
  loadPhoto: PhotoLoader,
  signatures: boolean,
): Promise<void> {
  const { workshop, vehicle, customer } = identity;
  const flow = new PageFlow(20, limit, () => {
    doc.addPage();
    return 22;
  });

  const paragraph = (text: string, size = 10, bold = false) => {
    doc.font(bold ? "bold" : "normal", size);
    doc.textColor(ink);
    const height = size * 0.46;
    for (const line of doc.splitText(text === "" ? "—" : text, width)) {
      flow.room(height);
      doc.text(line, left, flow.y);
      flow.y += height;
    }
    flow.y += 2;
  };
  const section = (title: string, reserve = 22) => {
    flow.room(22 + reserve);
    flow.y += 5;
    doc.drawColor(ruleColour);
    doc.line(left, flow.y, right, flow.y);
    flow.y += 8;
    paragraph(title, 12, true);
  };

  // Letterhead
  if (workshop.logo) {
    const logo = await doc.readImage(workshop.logo);
    const drawn = fitIntoBox(logo.width, logo.height, 40, 23);
    doc.image(logo, left, flow.y, drawn.width, drawn.height);
    flow.y += drawn.height + 5;
  }
  paragraph(workshop.name, 18, true);
  paragraph([workshop.phone, workshop.email].filter(Boolean).join(" | "), 9);
  if (workshop.address) paragraph(workshop.address, 9);

  // Identification
  section(`VISTORIA Nº ${padded(inspection.number)} | ${labelOf(inspectionStatusLabels, inspection.status)}`);
  paragraph(`Cliente: ${customer.name}`, 11, true);
  paragraph(`Contato: ${orNot(customer.phone, "Não informado")} | Documento: ${orNot(customer.document, "Não informado")}`);
  paragraph(`Veículo: ${orNot(vehicle.brand, "")} ${orNot(vehicle.model, "")} | Placa: ${vehicle.plate}`, 11, true);
  paragraph(`Ano: ${orNot(vehicle.year, "Não informado")} | Cor: ${orNot(vehicle.color, "Não informada")}`);
  paragraph(`Data/hora: ${localDateTime(inspection.inspected_at)} | Responsável: ${orNot(inspection.responsible, "Não informado")}`);
  const mileage = inspection.mileage === null ? "Não informada" : `${groupedMileage(inspection.mileage)} km`;
  paragraph(`Quilometragem: ${mileage} | Combustível: ${inspection.fuel}`);
  if (inspection.completed_at) paragraph(`Conclusão: ${localDateTime(inspection.completed_at)}`);

  section("Observações de entrada");
  paragraph(inspection.notes || "Nenhuma observação registrada.");

  // Checklist, in template order; answers outside the template last.
  section("Checklist de recebimento");
  if (inspection.checklist_template)
    paragraph(`${inspection.checklist_template.name} · versão ${inspection.checklist_template.version}`, 9);
  const items = templateItems(inspection);
  const place = (key: string) => {
    const index = items.findIndex((item) => item.key === key);
    return index < 0 ? items.length : index;
  };
  const answers = inspection.checklist.map((answer, order) => ({ answer, order })).sort((a, b) => place(a.answer.item_key) - place(b.answer.item_key) || a.order - b.order);
  for (const { answer } of answers) {
    const item = items.find((candidate) => candidate.key === answer.item_key);
    flow.room(18);
    paragraph(
      `${item?.category ?? "Registro histórico"} / ${item?.label ?? answer.item_key}: ${labelOf(checklistStateLabels, answer.state)}`,
      10,
      true,
    );
    if (answer.notes) paragraph(answer.notes, 9);
  }

  // Map
  section("Mapa de avarias do veículo", 170);
  const counts = panelCounts(inspection.damages);
  drawDamageMap(doc, mapLeft, flow.y, counts);
  flow.y += 150;
  paragraph("Neutro: sem avaria registrada. Âmbar: peça com avaria(s).", 9);
  paragraph("Ausência de registro não significa peça inspecionada ou íntegra. Vista superior genérica; dianteira para cima.", 8);
  paragraph(`${counts.size} peça(s) afetada(s) | ${inspection.damages.length} avaria(s) registrada(s)`, 9, true);
  const withoutPanel = inspection.damages.filter((damage) => !findPanel(damage.body_panel_code)).length;
  if (withoutPanel > 0)
    paragraph(
      `${withoutPanel} avaria(s) sem peça detalhada: não representadas em uma peça específica. As regiões históricas estão na tabela.`,
      9,
    );
  if (counts.size > 0)
    paragraph(`Peças: ${vehiclePanels.filter((panel) => counts.has(panel.code)).map((panel) => panel.label).join("; ")}`, 9);

  // Damage table
  section("Avarias identificadas");
  if (inspection.damages.length === 0) paragraph("Nenhuma avaria registrada.");
  else drawDamageTable(doc, flow, inspection);

  // Photographs, read one at a time in order
  const photos = inspection.photos;
  section("Registro fotográfico", photos.length > 0 ? 120 : 18);
  if (photos.length === 0) paragraph("Nenhuma fotografia anexada.");
  for (const [index, photo] of photos.entries()) {
    const image = await doc.readImage(await loadPhoto(photo.id));
    const drawn = fitIntoBox(image.width, image.height, 178, 95);
    const damageNumber = inspection.damages.findIndex((damage) => damage.id === photo.damage_id) + 1;
    const caption =
      `Foto ${index + 1} — ${photo.region}` +
      (photo.damage_id && damageNumber > 0 ? ` / Avaria ${damageNumber}` : "") +
      (photo.caption ? `: ${photo.caption}` : "");
    doc.font("normal", 9);
    flow.room(drawn.height + doc.splitText(caption, width).length * 4.2 + 10);
    doc.image(image, left + (width - drawn.width) / 2, flow.y, drawn.width, drawn.height);
    flow.y += drawn.height + 5;
    paragraph(caption, 9);
    flow.y += 4;
  }

  // History: the newest 20, oldest of them first
  const history = inspection.history;
  if (history.length > 0) {
    section("Histórico relevante");
    paragraph(`Últimos ${Math.min(20, history.length)} de ${history.length} evento(s). Histórico completo disponível no aplicativo.`, 8);
    for (const event of history.slice(-20))
      paragraph(`${localDateTime(event.created_at)} | ${historyLabels[event.action] ?? "Registro de alteração"} | ${event.actor || "Registro local"}`, 8);
  }

  if (signatures) {
    section("Assinaturas manuais", 35);
    flow.room(33);
    flow.y += 16;
    doc.drawColor(muted);
    doc.line(16, flow.y, 96, flow.y);
    doc.line(114, flow.y, 194, flow.y);
    flow.y += 6;
    doc.font("bold", 9);
    doc.text("Responsável pela vistoria", 16, flow.y);
    doc.text("Cliente / proprietário", 114, flow.y);
    flow.y += 10;
  }

  const runningHeader = `${[...workshop.name].slice(0, 65).join("")} | Vistoria ${padded(inspection.number)}`;
  eachPage(doc, (page, count) => {
    doc.font("normal", 8);
    doc.textColor(muted);
    if (page > 1) doc.text(runningHeader, left, 12);
    doc.drawColor(ruleColour);
    doc.line(left, 282, right, 282);
    doc.text("Registro de recebimento do veículo. Não constitui laudo pericial.", left, 287);
    doc.text(pageLabel(page, count), right, 292, { align: "right" });
  });
}

/** The map's path data as page segments: a drawing point (u, v) lands at (x0 + 0.24u, y0 + 0.24v). */
export function mapSegments(d: string, x0: number, y0: number): PathSegment[] {
  const at = ([u, v]: [number, number]) => ({ x: x0 + u * mapScale, y: y0 + v * mapScale });
  return parsePath(d).flatMap((command): PathSegment[] => {
    switch (command.op) {
      case "move":
        return [{ op: "move", ...at(command.points[0]!) }];
      case "line":
        return [{ op: "line", ...at(command.points[0]!) }];
      case "curve": {
        const [c1, c2, end] = command.points.map(at) as [{ x: number; y: number }, { x: number; y: number }, { x: number; y: number }];
        return [{ op: "curve", x1: c1.x, y1: c1.y, x2: c2.x, y2: c2.y, x: end.x, y: end.y }];
      }
      case "close":
        return [];
    }
  });
}

function drawDamageMap(doc: PdfDocument, x0: number, y0: number, counts: ReadonlyMap<string, number>) {
  doc.lineWidth(0.3);
  doc.fillColor("#ffffff");
  doc.drawColor("#a7b2bf");
  doc.closedPath(mapSegments(vehicleOutline, x0, y0), "fillStroke");
  for (const panel of vehiclePanels) {
    const count = counts.get(panel.code) ?? 0;
    doc.fillColor(count > 0 ? "#fbe6c9" : "#f5f6f8");
    doc.drawColor(count > 0 ? "#b77420" : "#8292a4");
    doc.closedPath(mapSegments(panel.d, x0, y0), "fillStroke");
    if (count > 0) {
      const x = x0 + panel.x * mapScale;
      const y = y0 + panel.y * mapScale;
      doc.fillColor("#e59b42");
      doc.drawColor("#ffffff");
      doc.circle(x, y, 2.5, "fillStroke");
      doc.font("bold", 8);
      doc.textColor(ink);
      doc.text(String(count), x, y + 1, { align: "center" });
    }
  }
  doc.font("normal", 8);
  doc.textColor(legendColour);
  doc.text("DIANTEIRA", x0 + 180 * mapScale, y0 + 3, { align: "center" });
  doc.text("TRASEIRA", x0 + 180 * mapScale, y0 + 605 * mapScale, { align: "center" });
  doc.font("normal", 7);
  doc.text("ESQUERDA", x0 + 20 * mapScale, y0 + 310 * mapScale, { align: "center", angle: 90 });
  doc.text("DIREITA", x0 + 343 * mapScale, y0 + 310 * mapScale, { align: "center", angle: -90 });
}

function drawDamageTable(doc: PdfDocument, flow: PageFlow, inspection: InspectionDetail) {
  const header = () => {
    doc.fillColor(ink);
    doc.fillRect(left, flow.y, width, 10);
    doc.font("bold", 8);
    doc.textColor("#ffffff");
    for (const column of tableColumns) doc.text(column.title, column.x + 2, flow.y + 6);
    flow.y += 10;
  };
  flow.room(12);
  header();
  inspection.damages.forEach((damage, index) => {
    const photoNumbers = inspection.photos.flatMap((photo, n) => (photo.damage_id === damage.id ? [n + 1] : []));
    const cells = [
      `${index + 1}. ${damagePlace(damage)}${findPanel(damage.body_panel_code) ? "" : " (sem peça detalhada)"}`,
      damage.kind,
      (damage.severity && severityLabels[damage.severity]) || "Não informada",
      damage.notes ? `${damage.description}\n${damage.notes}` : damage.description,
      photoNumbers.length > 0 ? `Foto(s) ${photoNumbers.join(", ")}` : "Sem vínculo",
    ];
    doc.font("normal", 8);
    const lines = cells.map((cell, column) => doc.splitText(cell, tableColumns[column]!.width - 4));
    const laid = layRow(flow, Math.max(...lines.map((cellLines) => cellLines.length)), damageRows, {
      breakPage: () => {
        flow.newPage();
        header();
      },
      drawSlice: ({ first, count, height }) => {
        // Zebra shading follows the row: every slice of the 1st, 3rd, … row is shaded.
        if (index % 2 === 0) {
          doc.fillColor("#f5f6f8");
          doc.fillRect(left, flow.y, width, height);
        }
        doc.font("normal", 8);
        doc.textColor(ink);
        lines.forEach((cellLines, column) =>
          cellLines.slice(first, first + count).forEach((line, m) => doc.text(line, tableColumns[column]!.x + 2, flow.y + 6 + 4 * m)),
        );
      },
    });
    if (!laid) throw new Error("Não foi possível paginar a tabela de avarias.");
  });
}
