// Command wrapper of the inspections screen. Thumbnails pass a gate of two concurrent reads so
// a long photo list does not queue every read on the core at once.
import { byteArray, commandModule } from "../../lib/commandModule";
import { createGate } from "../../lib/gate";
import { keptAnswer } from "../../lib/keptAnswers";

const call = commandModule("Abra o aplicativo desktop para acessar as vistorias locais.");
const thumbnailGate = createGate(2);

export interface InspectionTransition {
  id: string;
  expected_version: number;
  status: string;
  actor: string;
  reason: string | null;
}

export const inspectionsApi = {
  /** `fresh` asks the core even while the page keeps a current list. */
  list: <T = unknown>(fresh = false) => call<T>("list_inspections", undefined, fresh),
  /** The list the page keeps, when it is current. */
  keptList: <T = unknown>() => keptAnswer<T>("list_inspections"),
  get: <T = unknown>(id: string) => call<T>("get_inspection", { id }),
  save: <T = unknown>(record: unknown) => call<T>("save_inspection", record),
  transition: <T = unknown>(
    id: string,
    expectedVersion: number,
    status: string,
    actor: string,
    reason: string | null,
  ) => call<T>("transition_inspection", { id, expected_version: expectedVersion, status, actor, reason }),
  addPhoto: <T = unknown>(
    inspectionId: string,
    expectedVersion: number,
    region: string,
    damageId: string | null,
    caption: string,
    bytes: Uint8Array | readonly number[],
  ) =>
    call<T>("add_inspection_photo", {
      inspection_id: inspectionId,
      expected_version: expectedVersion,
      region,
      damage_id: damageId,
      caption,
      bytes: byteArray(bytes),
    }),
  removePhoto: <T = unknown>(inspectionId: string, expectedVersion: number, photoId: string) =>
    call<T>("remove_inspection_photo", {
      inspection_id: inspectionId,
      expected_version: expectedVersion,
      photo_id: photoId,
    }),
  /** The stored photograph, or its thumbnail (the default), as one text. */
  photo: (photoId: string, thumbnail = true) => {
    const read = () => call<string>("read_inspection_photo", { photo_id: photoId, thumbnail });
    return thumbnail ? thumbnailGate(read) : read();
  },
  exportPdf: (bytes: Uint8Array | readonly number[], number: number) =>
    call<string | null>("export_inspection_pdf", { bytes: byteArray(bytes), number }),
};

/** A photograph's thumbnail as a data URL, through the page-wide limit of two reads at once. */
export const readThumbnail = (photoId: string) => inspectionsApi.photo(photoId, true);
