// The page's model of an inspection: vocabulary, the answer shapes, the form being edited and the
// rules a draft passes before it is sent, new drafts, the form rebuilt from an answer, the
// checklist items to show and the list search.
import { z } from "zod";
import { localDateTimeInput, nowLocalInput } from "../../lib/dates";
import { foldedOnce, normalizeSearch } from "../../lib/text";
import { checklistTemplates, type ChecklistTemplate, type TemplateItem } from "../personalization/builtinCatalog";
import { panelCodes, severityCodes } from "./vehiclePanels";

export const inspectionRegions = [
  "Frente",
  "Traseira",
  "Lateral esquerda",
  "Lateral direita",
  "Teto",
  "Capô",
  "Porta-malas",
  "Interior",
  "Outras regiões",
] as const;

export const damageKinds = [
  "Amassado",
  "Risco",
  "Quebra",
  "Trinca",
  "Desgaste de pintura",
  "Arranhão",
  "Descascamento",
  "Falha de pintura",
  "Peça solta",
  "Deformação",
  "Oxidação ou ferrugem",
  "Peça ausente",
  "Outro",
] as const;

export const fuelLevels = ["Não informado", "Reserva", "1/4", "1/2", "3/4", "Cheio"] as const;

/** Option order: unchecked, regular, irregular. */
export const checklistStateLabels: Readonly<Record<string, string>> = {
  unchecked: "Não verificado",
  regular: "Presente / Regular",
  irregular: "Ausente / Irregular",
};

export const inspectionStatusLabels: Readonly<Record<string, string>> = {
  draft: "Rascunho",
  completed: "Concluída",
  cancelled: "Cancelada",
};

/** Labels of the general template's keys, for checklist answers inside history records. */
export const legacyChecklistItems: readonly TemplateItem[] = [
  { key: "keys", label: "Chaves recebidas", category: "Recebimento" },
  { key: "documents", label: "Documentação informada", category: "Recebimento" },
  { key: "spare", label: "Estepe", category: "Itens de segurança" },
  { key: "jack", label: "Macaco", category: "Itens de segurança" },
  { key: "triangle", label: "Triângulo", category: "Itens de segurança" },
  { key: "hubcaps", label: "Calotas", category: "Exterior" },
  { key: "mirrors", label: "Retrovisores", category: "Exterior" },
  { key: "windshield", label: "Para-brisa", category: "Exterior" },
  { key: "glass", label: "Vidros", category: "Exterior" },
  { key: "headlights", label: "Faróis", category: "Exterior" },
  { key: "taillights", label: "Lanternas", category: "Exterior" },
  { key: "tires", label: "Pneus", category: "Exterior" },
  { key: "accessories", label: "Equipamentos e acessórios deixados", category: "Interior" },
];

export interface ChecklistAnswer {
  item_key: string;
  state: string;
  notes: string;
}

export interface DamageEntry {
  body_panel_code: string | null;
  severity: string | null;
  id: string;
  region: string;
  kind: string;
  description: string;
  notes: string;
}

export interface PhotoEntry {
  id: string;
  region: string;
  damage_id: string | null;
  caption: string;
  position: number;
}

export interface InspectionPhoto extends PhotoEntry {
  width: number;
  height: number;
  bytes: number;
}

export interface HistoryEntry {
  sequence: number;
  action: string;
  actor: string;
  detail: string;
  created_at: string;
}

export interface InspectionSnapshot {
  customer: { document: string | null; id: string; name: string; phone: string | null };
  responsible: { employee_id: string | null; name: string };
  vehicle: { brand: string | null; color: string | null; id: string; model: string | null; plate: string; year: number | null };
  workshop: { address: string; email: string; logo: string | null; name: string; phone: string };
}

/** The answer of every command that reads or changes one inspection. */
export interface InspectionDetail {
  checklist_template: ChecklistTemplate | null;
  id: string;
  number: number;
  vehicle_id: string;
  inspected_at: string;
  responsible: string;
  employee_id: string | null;
  mileage: number | null;
  fuel: string;
  notes: string;
  status: string;
  version: number;
  created_at: string;
  updated_at: string;
  completed_at: string | null;
  snapshot: InspectionSnapshot | null;
  checklist: ChecklistAnswer[];
  damages: DamageEntry[];
  photos: InspectionPhoto[];
  history: HistoryEntry[];
}

/** Whom and what a printed inspection concerns: the snapshot of a completed one, else the registers. */
export interface InspectionIdentity {
  workshop: { name: string; phone: string | null; email: string | null; address: string | null; logo: string | null };
  vehicle: { brand: string | null; model: string | null; plate: string; year: number | null; color: string | null };
  customer: { name: string; phone: string | null; document: string | null };
}

/** One row of the inspection list. */
export interface InspectionSummary {
  id: string;
  number: number;
  vehicle_id: string;
  plate: string;
  vehicle: string;
  customer: string;
  status: string;
  responsible: string;
  employee_id: string | null;
  created_at: string;
  completed_at: string | null;
}

/** The draft being edited: the save input's fields. */
export interface InspectionForm {
  checklist_template: { code: string; version: number } | null;
  id: string | null;
  expected_version: number | null;
  vehicle_id: string;
  inspected_at: string;
  responsible: string;
  employee_id: string | null;
  mileage: number | null;
  fuel: string;
  notes: string;
  checklist: ChecklistAnswer[];
  damages: DamageEntry[];
  photos: PhotoEntry[];
}

const localDateTimePattern = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}$/;

/** A real local date and time of 2000–2100 that prints back to the same text. */
function isRealLocalDateTime(text: string): boolean {
  const [year, month, day, hour, minute] = text.split(/[-T:]/).map(Number) as [number, number, number, number, number];
  if (year < 2000 || year > 2100) return false;
  const date = new Date(2000, 0, 1, 0, 0, 0, 0);
  date.setFullYear(year, month - 1, day);
  date.setHours(hour, minute, 0, 0);
  return localDateTimeInput(date) === text;
}

const uuid = z.uuid();

export const damageSchema = z.object({
  body_panel_code: z.enum(panelCodes).nullish().transform((value) => value ?? null),
  severity: z.enum(severityCodes).nullish().transform((value) => value ?? null),
  id: uuid,
  region: z.enum(inspectionRegions),
  kind: z.enum(damageKinds),
  description: z.string().max(1000).trim().min(1, { error: "Descreva cada avaria." }),
  notes: z.string().max(1000),
});

const photoSchema = z.object({
  id: uuid,
  region: z.enum(inspectionRegions),
  damage_id: uuid.nullable(),
  caption: z.string().max(300),
  position: z.number().int().min(0),
});

/** The built-in template a form names, or the first one for a form without template. */
export function formTemplate(reference: { code: string; version: number } | null | undefined): ChecklistTemplate | undefined {
  if (!reference) return checklistTemplates[0];
  return checklistTemplates.find((template) => template.code === reference.code && template.version === reference.version);
}

export const inspectionFormSchema = z
  .object({
    checklist_template: z
      .object({ code: z.string(), version: z.number().int().positive() })
      .nullish()
      .transform((value) => value ?? null),
    id: uuid.nullable(),
    expected_version: z.number().int().positive().nullable(),
    vehicle_id: z.uuid({ error: "Selecione um veículo." }),
    inspected_at: z
      .string()
      .regex(localDateTimePattern, { error: "Informe data e hora válidas.", abort: true })
      .refine(isRealLocalDateTime, { error: "Data inválida." }),
    responsible: z.string().max(120).trim(),
    employee_id: uuid.nullish().transform((value) => value ?? null),
    mileage: z.number().int().min(0).max(9999999).nullable(),
    fuel: z.enum(fuelLevels),
    notes: z.string().max(4000),
    checklist: z
      .array(
        z.object({
          item_key: z.string(),
          state: z.enum(["unchecked", "regular", "irregular"]),
          notes: z.string().max(500),
        }),
      )
      .min(13)
      .max(40),
    damages: z.array(damageSchema).max(50),
    photos: z.array(photoSchema).max(30),
  })
  .superRefine((form, context) => {
    const template = formTemplate(form.checklist_template);
    if (!template) {
      context.addIssue({ code: "custom", message: "Modelo indisponível." });
      return;
    }
    const templateKeys = new Set(template.items.map((item) => item.key));
    const keys = new Set(form.checklist.map((item) => item.item_key));
    if (keys.size !== templateKeys.size || [...keys].some((key) => !templateKeys.has(key)))
      context.addIssue({ code: "custom", message: "Checklist inválido." });
    const damageIds = new Set(form.damages.map((damage) => damage.id));
    const photoIds = new Set(form.photos.map((photo) => photo.id));
    if (damageIds.size !== form.damages.length || photoIds.size !== form.photos.length)
      context.addIssue({ code: "custom", message: "Há itens duplicados." });
    if (form.photos.some((photo) => photo.damage_id !== null && !damageIds.has(photo.damage_id)))
      context.addIssue({ code: "custom", message: "Uma fotografia referencia avaria ausente." });
  });

export const reviewData = "Revise os dados.";

export type FormCheck = { ok: true; form: InspectionForm } | { ok: false; message: string };

/** The form as it will be sent (texts trimmed, undeclared keys dropped), or the first problem's message. */
export function checkInspectionForm(form: unknown): FormCheck {
  const parsed = inspectionFormSchema.safeParse(form);
  if (parsed.success) return { ok: true, form: parsed.data };
  return { ok: false, message: parsed.error.issues[0]?.message || reviewData };
}

/** The form of a new draft for a vehicle (empty for none) and a template code. */
export function newInspectionDraft(vehicleId: string | null | undefined, templateCode: string | null | undefined): InspectionForm {
  const template = checklistTemplates.find((candidate) => candidate.code === templateCode) ?? checklistTemplates[0]!;
  return {
    checklist_template: templateCode ? { code: templateCode, version: 1 } : null,
    id: null,
    expected_version: null,
    vehicle_id: vehicleId ?? "",
    inspected_at: nowLocalInput(),
    responsible: "",
    employee_id: null,
    mileage: null,
    fuel: "Não informado",
    notes: "",
    checklist: template.items.map((item) => ({ item_key: item.key, state: "unchecked", notes: "" })),
    damages: [],
    photos: [],
  };
}

/** The form of an answer; throws the validator's list of problems when the answer does not pass. */
export function detailToForm(detail: InspectionDetail): InspectionForm {
  const parsed = inspectionFormSchema.safeParse({ ...detail, expected_version: detail.version });
  if (!parsed.success) throw new Error(z.prettifyError(parsed.error));
  return parsed.data;
}

/** The checklist items to show: the frozen template's, else the built-in one named, else the first built-in. */
export function templateItems(value: {
  checklist_template: { code: string; version: number; items?: TemplateItem[] } | null;
}): TemplateItem[] {
  const frozen = value.checklist_template;
  if (frozen?.items && frozen.items.length > 0) return frozen.items;
  const builtIn = frozen
    ? checklistTemplates.find((template) => template.code === frozen.code && template.version === frozen.version)
    : undefined;
  return (builtIn ?? checklistTemplates[0]!).items;
}

/** Lower-case ASCII letters and digits only, accents folded away. */
export function searchKey(text: string): string {
  return normalizeSearch(text).replace(/[^a-z0-9]/g, "");
}

/** A row's number, plate, vehicle, customer and responsible as the search reads them, once per row. */
export const inspectionSearchText = foldedOnce<InspectionSummary>(
  (row) => `${row.number} ${row.plate} ${row.vehicle} ${row.customer} ${row.responsible}`,
  searchKey,
);

/** Rows whose number, plate, vehicle, customer and responsible hold every term of the search. */
export function filterInspections<Row extends InspectionSummary>(rows: readonly Row[], search: string): Row[] {
  const terms = search.trim().split(/\s+/).filter(Boolean).map(searchKey);
  if (terms.length === 0) return [...rows];
  return rows.filter((row) => {
    const text = inspectionSearchText(row);
    return terms.every((term) => text.includes(term));
  });
}

/** "05/03/2026, 14:30:00" in the local zone (a text without offset is local time); an unreadable text unchanged. */
export function localDateTime(text: string): string {
  const date = new Date(text);
  if (Number.isNaN(date.getTime())) return text;
  return date.toLocaleString("pt-BR", { day: "2-digit", month: "2-digit", year: "numeric", hour: "2-digit", minute: "2-digit", second: "2-digit" });
}

/** "#000042" */
export function inspectionNumber(number: number): string {
  return `#${String(number).padStart(6, "0")}`;
}
