// The service orders the agenda's deadline panel lists: ready for delivery, or past their civil
// due date. Civil due dates reserve no time in the agenda, so the panel ignores its filters.
import { isCivilDate } from "../../lib/dates";
import { labelCatalog, type LabelTable } from "../../lib/labels";

/** The members of a `list_service_orders` row that the panel reads. */
export interface OrderRow {
  id: string;
  number: number;
  customer: string | null;
  vehicle: string | null;
  plate: string | null;
  status: string;
  /** A civil date, or empty. */
  due_date: string;
  customer_id: string;
  vehicle_id: string;
}

export type DeliveryMode = "ready" | "overdue";

export const orderStatusLabels: LabelTable = labelCatalog.order_status;

export const orderPageSize = 50;

/**
 * `ready`: completed orders; `overdue`: orders neither delivered nor cancelled whose due date
 * is a valid civil date before `today`. Both sorted with orders without a due date last, then
 * by due date, then by number.
 */
export function deliveryLists(orders: readonly OrderRow[], mode: DeliveryMode, today: string): OrderRow[] {
  if (!isCivilDate(today)) throw new Error("Data civil da consulta inválida.");
  const kept = orders.filter((order) =>
    mode === "ready"
      ? order.status === "completed"
      : order.status !== "delivered" &&
        order.status !== "cancelled" &&
        isCivilDate(order.due_date) &&
        order.due_date < today,
  );
  return kept.sort((a, b) => {
    const aDue = isCivilDate(a.due_date), bDue = isCivilDate(b.due_date);
    if (aDue !== bDue) return aDue ? -1 : 1;
    if (a.due_date !== b.due_date) return a.due_date < b.due_date ? -1 : 1;
    return a.number - b.number;
  });
}

/** An order number as the agenda shows it: six digits at least. */
export function orderNumber(number: number): string {
  return String(number).padStart(6, "0");
}
