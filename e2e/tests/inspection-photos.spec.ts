// The photo commands through the test host and its asynchronous bridge, as the page calls them:
// a PNG drawn in the page is imported into a draft, read back as a JPEG data URL (photo and
// thumbnail), removed, and a text file is refused. The file has a test host of its own.
import { expect, test } from "@playwright/test";
import { core, value } from "./support/ipc";
import { startTestHost, type TestHost } from "./support/testHost";

test.describe.configure({ mode: "serial" });

let host: TestHost;
test.beforeAll(async () => {
  host = await startTestHost("inspection-photos");
});
test.afterAll(() => host.stop());

interface Detail {
  id: string;
  version: number;
  photos: { id: string; position: number; width: number; height: number; bytes: number }[];
  history: { action: string; detail: string }[];
}

const checklist = ["keys", "documents", "spare", "jack", "triangle", "hubcaps", "mirrors", "windshield", "glass",
  "headlights", "taillights", "tires", "accessories"].map((item_key) => ({ item_key, state: "regular", notes: "" }));

test("a photo is imported, read back, refused when not an image and removed", async ({ page }) => {
  await page.goto(host.url);
  const customer = await value<string>(page, "save_customer", {
    name: "Maria Lima", document: "", phone: "", email: "", address: "", notes: "",
  });
  const vehicle = await value<string>(page, "save_vehicle", {
    customer_id: customer, plate: "FOT0A12", brand: "Fiat", model: "Uno", year: 2015, color: "Prata", notes: "",
  });
  const draft = await value<Detail>(page, "save_inspection", {
    vehicle_id: vehicle, inspected_at: "2026-03-05T14:30", responsible: "", mileage: 42000, fuel: "1/2",
    notes: "", checklist, damages: [], photos: [],
  });

  // A 800 × 500 PNG as the file picker would hand it over.
  const png = await page.evaluate(async () => {
    const canvas = document.createElement("canvas");
    canvas.width = 800;
    canvas.height = 500;
    const context = canvas.getContext("2d")!;
    context.fillStyle = "#2a6";
    context.fillRect(0, 0, 800, 500);
    context.fillStyle = "#c33";
    context.fillRect(100, 100, 300, 200);
    const blob = await new Promise<Blob>((resolve) => canvas.toBlob((b) => resolve(b!), "image/png"));
    return Array.from(new Uint8Array(await blob.arrayBuffer()));
  });
  const photo = { inspection_id: draft.id, expected_version: draft.version, region: "Frente", damage_id: null, caption: "Frente" };
  const added = await value<Detail>(page, "add_inspection_photo", { ...photo, bytes: png });
  expect(added.version).toBe(draft.version + 1);
  expect(added.photos).toEqual([expect.objectContaining({ position: 0, width: 800, height: 500 })]);
  expect(added.history.at(-1)?.action).toBe("photo_added");
  const photoId = added.photos[0].id;

  // Both files come back as JPEG data URLs the page can show; the thumbnail fits 360 × 360.
  for (const [thumbnail, size] of [[false, [800, 500]], [true, [360, 225]]] as const) {
    const url = await value<string>(page, "read_inspection_photo", { photo_id: photoId, thumbnail });
    expect(url.startsWith("data:image/jpeg;base64,")).toBe(true);
    const shown = await page.evaluate(async (source) => {
      const image = new Image();
      image.src = source;
      await image.decode();
      return [image.naturalWidth, image.naturalHeight];
    }, url);
    expect(shown).toEqual(size);
  }

  expect(await core(page, "add_inspection_photo", { ...photo, expected_version: added.version, bytes: [111, 108, 97] }))
    .toEqual({ ok: false, value: "Imagem inválida." });
  expect(await core(page, "add_inspection_photo", { ...photo, bytes: png })).toEqual({
    ok: false, value: "A vistoria mudou em outra janela. Reabra antes de editar.",
  });

  const removed = await value<Detail>(page, "remove_inspection_photo", {
    inspection_id: draft.id, photo_id: photoId, expected_version: added.version,
  });
  expect(removed.photos).toEqual([]);
  expect(removed.history.at(-1)).toEqual(expect.objectContaining({ action: "photo_removed", detail: photoId }));
  expect(await core(page, "read_inspection_photo", { photo_id: photoId, thumbnail: true })).toEqual({
    ok: false, value: "Não foi possível acessar o banco local. Os dados não foram confirmados.",
  });
});
