// Images for the PDF writer. PDF documents embed JPEG and PNG but not WebP, while a workshop
// logo may be WebP: such a logo is redrawn on a canvas and placed as PNG.
import type { jsPDF } from "jspdf";

export interface PdfImage {
  /** The data URL placed in the document (PNG for a WebP source). */
  dataUrl: string;
  /** The writer's name of the image type, for example "JPEG" or "PNG". */
  format: string;
  /** Size in pixels. */
  width: number;
  height: number;
}

/** True for a data URL of a WebP image. */
function isWebpDataUrl(dataUrl: string): boolean {
  return dataUrl.startsWith("data:image/webp");
}

/** Redraws an image data URL on a canvas and answers it as a PNG data URL. */
async function toPngDataUrl(dataUrl: string): Promise<string> {
  const image = new Image();
  image.src = dataUrl;
  await image.decode();
  const canvas = document.createElement("canvas");
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext("2d");
  if (!context) throw new Error("Canvas 2D indisponível para converter a imagem.");
  context.drawImage(image, 0, 0);
  return canvas.toDataURL("image/png");
}

/** Reads an image's type and pixel size as the writer will place it; rejects with the reason
 * when the image cannot be read. */
export async function readPdfImage(doc: jsPDF, dataUrl: string): Promise<PdfImage> {
  const placed = isWebpDataUrl(dataUrl) ? await toPngDataUrl(dataUrl) : dataUrl;
  const properties = doc.getImageProperties(placed);
  return { dataUrl: placed, format: properties.fileType, width: properties.width, height: properties.height };
}
