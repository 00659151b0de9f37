// The production board's filter: its strict schema, its defaults and how each control changes it.
import { z } from "zod";

export const boardFilterSchema = z.strictObject({
  view: z.enum(["orders", "tasks"]),
  columns: z.enum(["status", "stage"]),
  query: z.string().max(200),
  order_employee: z.string(),
  task_employee: z.string(),
  specialty: z.string().max(80),
  stage: z.string(),
  priority: z.string(),
  blocked: z.string(),
  due: z.string(),
  column_offsets: z.record(z.string(), z.int().min(0).max(1_000_000)),
  status: z.string(),
  from: z.string(),
  until: z.string(),
  today: z.string(),
  include_terminal: z.boolean(),
  limit_per_column: z.int().min(1).max(1000),
});

export type BoardFilter = z.infer<typeof boardFilterSchema>;

export const firstLimit = 50;
export const limitStep = 50;
export const maxLimit = 1000;

/** The filter the board opens with, and what "Limpar filtros" returns to. */
export function defaultFilter(today: string): BoardFilter {
  return {
    view: "orders",
    columns: "status",
    query: "",
    order_employee: "",
    task_employee: "",
    specialty: "",
    stage: "",
    priority: "",
    blocked: "",
    due: "",
    column_offsets: {},
    status: "",
    from: "",
    until: "",
    today,
    include_terminal: false,
    limit_per_column: firstLimit,
  };
}

/**
 * The defaults overlaid with what another screen handed over (for instance the overview's
 * shortcut to overdue tasks); members of the wrong type are left at their defaults, and the
 * strict schema still judges every load.
 */
export function startingFilter(handed: unknown, today: string): BoardFilter {
  const filter = defaultFilter(today);
  if (handed === null || typeof handed !== "object" || Array.isArray(handed)) return filter;
  const writable = filter as unknown as Record<string, unknown>;
  for (const [key, value] of Object.entries(handed)) {
    if (!Object.hasOwn(filter, key)) continue;
    const current = writable[key];
    const sameKind = typeof value === typeof current && (typeof value !== "object" || (value !== null && !Array.isArray(value)));
    if (sameKind) writable[key] = value;
  }
  return filter;
}

export type FilterPatch = Partial<Omit<BoardFilter, "view" | "column_offsets" | "limit_per_column" | "today">>;

/** A control of the filter row: every column starts again at its first cards. */
export function withControl(filter: BoardFilter, patch: FilterPatch): BoardFilter {
  return { ...filter, ...patch, limit_per_column: firstLimit, column_offsets: {} };
}

/** A tab: the other card kind with no status filter and the first limit; the offsets stay. */
export function withView(filter: BoardFilter, view: BoardFilter["view"]): BoardFilter {
  return { ...filter, view, status: "", limit_per_column: firstLimit };
}
