// The agenda screen's model: the records the core answers, the read request of the days shown,
// how the week lays appointments out, and the labels and choices the screen offers.
import { periodRange, weekOf } from "../../lib/dates";
import { labelOf, specialtyLabels, type LabelTable } from "../../lib/labels";

export interface BookingRow {
  resource_id: string;
  /** The unit's name when it was booked. */
  resource_name: string;
  resource_kind: string;
  /** The unit's present name. */
  current_name: string;
  archived_at: string | null;
}

export interface AppointmentRow {
  id: string;
  number: number;
  title: string;
  customer_id: string;
  vehicle_id: string;
  customer_name: string;
  vehicle_label: string;
  employee_id: string | null;
  employee_name: string | null;
  order_id: string | null;
  specialty: string;
  specialty_label: string;
  starts_at: string;
  ends_at: string;
  start_offset_minutes: number;
  end_offset_minutes: number;
  status: string;
  priority: string;
  notes: string;
  overlap_reason: string;
  version: number;
  created_at: string;
  updated_at: string;
  resources: BookingRow[];
}

export interface ResourceRow {
  id: string;
  name: string;
  kind: string;
  notes: string;
  version: number;
  archived_at: string | null;
  created_at: string;
  updated_at: string;
  /** Bookings by active appointments that end after now. */
  future_bookings: number;
}

export interface AgendaAnswer {
  appointments: AppointmentRow[];
  resources: ResourceRow[];
  total: number;
  local_today: string;
  local_offset_minutes: number;
  local_offset: string;
}

/** One event of an appointment's or a unit's log; `detail` is JSON text. */
export interface AgendaEvent {
  id: string;
  action: string;
  detail: string;
  employee_name: string;
  created_at: string;
}

export interface AgendaRead {
  from: string;
  until: string;
  employee_id: string | null;
  resource_id: string | null;
  specialty: string;
  status: string;
  query: string;
  offset: number;
  limit: number;
}

export type ViewMode = "day" | "week" | "list";

export interface AgendaFilters {
  employeeId: string;
  resourceId: string;
  specialty: string;
  status: string;
}

export const noFilters: AgendaFilters = { employeeId: "", resourceId: "", specialty: "", status: "" };

export const appointmentPageSize = 100;

/** The days a view shows: Monday to Sunday of the reference day's week, or the day alone. */
export function shownDays(view: ViewMode, referenceDay: string): string[] {
  return view === "week" ? weekOf(referenceDay) : [referenceDay];
}

/** The read of the view's period; throws the date sentences of the period. */
export function agendaRead(state: {
  view: ViewMode;
  referenceDay: string;
  listEnd: string;
  filters: AgendaFilters;
  query: string;
  page: number;
}): AgendaRead {
  const days = shownDays(state.view, state.referenceDay);
  const last = state.view === "list" ? state.listEnd : days[days.length - 1]!;
  const window = periodRange(days[0]!, last);
  return {
    from: window.from,
    until: window.until,
    employee_id: state.filters.employeeId || null,
    resource_id: state.filters.resourceId || null,
    specialty: state.filters.specialty,
    status: state.filters.status,
    query: state.query,
    offset: state.page * appointmentPageSize,
    limit: appointmentPageSize,
  };
}

/** The appointments of the page that overlap the local day, in the answer's order. */
export function appointmentsOfDay(appointments: readonly AppointmentRow[], day: string): AppointmentRow[] {
  const window = periodRange(day);
  const from = Date.parse(window.from);
  const until = Date.parse(window.until);
  return appointments.filter((row) => Date.parse(row.starts_at) < until && Date.parse(row.ends_at) > from);
}

/** The screen's own labels of the buttons that move an appointment to a status. */
export const statusActionLabels: LabelTable = {
  scheduled: "Agendar",
  arrived: "Receber",
  in_progress: "Iniciar atendimento",
  completed: "Concluir atendimento",
  cancelled: "Cancelar atendimento",
  no_show: "Registrar não comparecimento",
};

/** Appointments that can still be rescheduled, edited and booked. */
export function isEditable(row: AppointmentRow): boolean {
  return row.status === "scheduled" || row.status === "arrived";
}

export const customSpecialtyLabel = "Personalizada";

/** The specialty choices: the workshop's preferred ones first, then the table's order, then "custom". */
export function specialtyChoices(preferred: readonly string[]): Array<{ value: string; label: string }> {
  const codes = Object.keys(specialtyLabels);
  const first = preferred.filter((code, index) => codes.includes(code) && preferred.indexOf(code) === index);
  const ordered = [...first, ...codes.filter((code) => !first.includes(code))];
  return [
    ...ordered.map((code) => ({ value: code, label: labelOf(specialtyLabels, code) })),
    { value: "custom", label: customSpecialtyLabel },
  ];
}

/** The specialty of a new appointment: the first preferred one the agenda knows, else mechanical. */
export function defaultSpecialty(preferred: readonly string[]): string {
  return preferred.find((code) => Object.hasOwn(specialtyLabels, code)) ?? "mechanical";
}

/** "Box 1 (atual: Box A) (arquivado)": a booked unit under the name it was booked with. */
export function bookingText(booking: BookingRow): string {
  let text = booking.resource_name;
  if (booking.current_name !== booking.resource_name) text += ` (atual: ${booking.current_name})`;
  if (booking.archived_at) text += " (arquivado)";
  return text;
}

export const resourceKindLabels: LabelTable = {
  box: "Box de atendimento",
  lift: "Elevador",
  booth: "Cabine",
  equipment: "Equipamento",
  other: "Outro",
};
