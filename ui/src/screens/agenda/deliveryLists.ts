// The service orders the agenda's deadline panel lists: ready for delivery, or past their civil
// due date. Civil due dates reserve no time in the agenda, so the panel ignores its filters.
import { followUpOrders } from "../service_orders/vocabulary";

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

export { orderStatusLabels } from "../service_orders/vocabulary";

export const orderPageSize = 50;

/** The orders ready for delivery or overdue, in follow-up order (see `followUpOrders`). */
export function deliveryLists(orders: readonly OrderRow[], mode: DeliveryMode, today: string): OrderRow[] {
  return followUpOrders(orders, mode, today);
}

/** An order number as the agenda shows it: six digits at least. */
export function orderNumber(number: number): string {
  return String(number).padStart(6, "0");
}
