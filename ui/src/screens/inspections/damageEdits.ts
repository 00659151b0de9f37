// The damage workspace's changes to the draft: a new damage, applying an edited one with its
// photo links, removing one. Each answers the new damages and photos together.
import { damageSchema, type DamageEntry, type PhotoEntry } from "./inspectionModel";
import { findPanel } from "./vehiclePanels";

export const damageEditorProblem = "Descreva a avaria e confira peça, tipo e limites de 1.000 caracteres.";

export interface DraftLists {
  damages: DamageEntry[];
  photos: PhotoEntry[];
}

/** A new damage on the selected panel (its region proposed), else in "Outras regiões". */
export function newDamage(selectedPanel: string | null, id: string = crypto.randomUUID()): DamageEntry {
  const panel = findPanel(selectedPanel);
  return {
    body_panel_code: panel?.code ?? null,
    severity: null,
    id,
    region: panel?.region ?? "Outras regiões",
    kind: "Outro",
    description: "",
    notes: "",
  };
}

/**
 * The damage replaced in place (or appended) with its description trimmed; the ticked photos
 * linked to it (taken from any other damage), its unticked ones unlinked. Throws the editor's
 * sentence when the damage breaks a rule.
 */
export function applyDamage(lists: DraftLists, edited: DamageEntry, ticked: ReadonlySet<string>): DraftLists {
  const parsed = damageSchema.safeParse(edited);
  if (!parsed.success) throw new Error(damageEditorProblem);
  const damage = parsed.data;
  const exists = lists.damages.some((entry) => entry.id === damage.id);
  return {
    damages: exists ? lists.damages.map((entry) => (entry.id === damage.id ? damage : entry)) : [...lists.damages, damage],
    photos: lists.photos.map((photo) =>
      ticked.has(photo.id)
        ? { ...photo, damage_id: damage.id }
        : photo.damage_id === damage.id
          ? { ...photo, damage_id: null }
          : photo,
    ),
  };
}

/** The damage left out and its photos unlinked; the core marks it removed when the draft is saved. */
export function removeDamage(lists: DraftLists, id: string): DraftLists {
  return {
    damages: lists.damages.filter((damage) => damage.id !== id),
    photos: lists.photos.map((photo) => (photo.damage_id === id ? { ...photo, damage_id: null } : photo)),
  };
}

/** "Foto 2 · Capô riscado": a photo's place in the draft from 1, then its caption or region. */
export function photoLabel(photo: PhotoEntry, index: number): string {
  return `Foto ${index + 1} · ${photo.caption || photo.region}`;
}
