// The appointment form's model: the fields a form opens with, and the payloads of `save`,
// `status` and `note` built from them with the screen's own checks (the core checks again).
import { FieldRefusal, readField } from "../../kit/refusal";
import { localCandidates, localDateTimeInput, resolveLocalTime } from "../../lib/dates";
import { labelOf, specialtyLabels } from "../../lib/labels";
import { titleText } from "../../lib/text";
import { defaultSpecialty, type AppointmentRow } from "./agendaModel";

export interface AppointmentDraft {
  title: string;
  customerId: string;
  vehicleId: string;
  /** "" for "Sem responsável". */
  employeeId: string;
  /** "" for "Sem vínculo". */
  orderId: string;
  specialty: string;
  /** The free name of a `custom` specialty. */
  customLabel: string;
  /** Local wall-clock times to the minute, and the offset chosen when a clock change repeats one. */
  start: string;
  startChoice: string;
  end: string;
  endChoice: string;
  priority: string;
  notes: string;
  allowOverlap: boolean;
  overlapReason: string;
  resourceIds: string[];
}

export interface AppointmentPayload {
  title: string;
  customer_id: string;
  vehicle_id: string;
  employee_id: string | null;
  order_id: string | null;
  specialty: string;
  specialty_label: string;
  starts_at: string;
  ends_at: string;
  priority: string;
  notes: string;
  allow_overlap: boolean;
  overlap_reason: string;
  resource_ids: string[];
}

export const customLabelMaximum = 80;
export const mostUnits = 20;

/** The candidate of a local time that is this very instant (how a stored time reopens). */
function choiceOf(local: string, instant: string): string {
  return localCandidates(local).find((candidate) => Date.parse(candidate) === Date.parse(instant)) ?? "";
}

/** The fields of a record, or of a new appointment at 09:00 of `day` lasting one hour. */
export function draftFor(record: AppointmentRow | null, day: string, preferred: readonly string[]): AppointmentDraft {
  if (record) {
    const start = localDateTimeInput(record.starts_at);
    const end = localDateTimeInput(record.ends_at);
    return {
      title: record.title,
      customerId: record.customer_id,
      vehicleId: record.vehicle_id,
      employeeId: record.employee_id ?? "",
      orderId: record.order_id ?? "",
      specialty: record.specialty,
      customLabel: record.specialty === "custom" ? record.specialty_label : "",
      start,
      startChoice: choiceOf(start, record.starts_at),
      end,
      endChoice: choiceOf(end, record.ends_at),
      priority: record.priority,
      notes: record.notes,
      allowOverlap: false,
      overlapReason: record.overlap_reason,
      resourceIds: record.resources.map((booking) => booking.resource_id),
    };
  }
  const start = `${day}T09:00`;
  const first = localCandidates(start)[0];
  const end = first ? localDateTimeInput(Date.parse(first) + 3_600_000) : `${day}T10:00`;
  return {
    title: "",
    customerId: "",
    vehicleId: "",
    employeeId: "",
    orderId: "",
    specialty: defaultSpecialty(preferred),
    customLabel: "",
    start,
    startChoice: "",
    end,
    endChoice: "",
    priority: "normal",
    notes: "",
    allowOverlap: false,
    overlapReason: "",
    resourceIds: [],
  };
}

const trimmedLength = (text: string) => [...text.trim()].length;

/** The `save` payload, or the first failing check's message as an error. */
export function savePayload(draft: AppointmentDraft): AppointmentPayload {
  const startsAt = readField("start", () => resolveLocalTime(draft.start, draft.startChoice));
  const endsAt = readField("end", () => resolveLocalTime(draft.end, draft.endChoice));
  if (Date.parse(endsAt) <= Date.parse(startsAt)) throw new FieldRefusal("end", "Fim deve ser posterior ao início.");
  if (draft.allowOverlap && trimmedLength(draft.overlapReason) < 3) throw new Error("Informe o motivo da sobreposição.");
  const title = titleText.safeParse(draft.title);
  if (!title.success) throw new Error(title.error.issues[0]!.message);
  if (!draft.customerId || !draft.vehicleId) throw new Error("Selecione o cliente e o veículo.");
  const custom = draft.specialty === "custom";
  if (custom && (trimmedLength(draft.customLabel) < 1 || trimmedLength(draft.customLabel) > customLabelMaximum)) {
    throw new Error("Informe o nome da especialidade.");
  }
  if (draft.resourceIds.length > mostUnits) throw new Error("Selecione até vinte unidades físicas.");
  if (new Set(draft.resourceIds).size !== draft.resourceIds.length) throw new Error("Recurso repetido.");
  return {
    title: title.data,
    customer_id: draft.customerId,
    vehicle_id: draft.vehicleId,
    employee_id: draft.employeeId || null,
    order_id: draft.orderId || null,
    specialty: draft.specialty,
    specialty_label: custom ? draft.customLabel.trim() : labelOf(specialtyLabels, draft.specialty),
    starts_at: startsAt,
    ends_at: endsAt,
    priority: draft.priority,
    notes: draft.notes,
    allow_overlap: draft.allowOverlap,
    overlap_reason: draft.allowOverlap ? draft.overlapReason : "",
    resource_ids: draft.resourceIds,
  };
}

/** The `status` or `note` payload, or the first failing check's message as an error. */
export function remarkPayload(
  kind: "status" | "note",
  text: string,
  target: string,
  confirmed: boolean,
): { status: string; notes: string; confirmed: boolean } | { notes: string } {
  if (trimmedLength(text) < 3) throw new Error("Informe um motivo/observação com pelo menos 3 caracteres.");
  if (kind === "note") return { notes: text };
  if (!confirmed) throw new Error("Confirme a mudança de situação.");
  return { status: target, notes: text, confirmed };
}
