// A dashboard answer for the tests: every figure present, a few of them zero.
import type { DashboardAnswer } from "./dashboardModel";

export const testDashboard: DashboardAnswer = {
  from: "2026-03-01",
  until: "2026-03-10",
  today: "2026-03-12",
  generated_at: "2026-03-12T15:00:00.000Z",
  portfolio: {
    orders: 4,
    ready_orders: 1,
    late_orders: 2,
    late_tasks: 3,
    blocked_tasks: 0,
    low_products: 5,
    pending_purchases: 1,
    receivable_late: 2,
    payable_late: 1,
    agenda_today: 6,
  },
  money: {
    balance_cents: "9007199254740993",
    receivable_cents: "1000",
    payable_cents: "-2500",
    receivable_late_cents: "1000",
    payable_late_cents: "0",
    income_cents: "0",
    expense_cents: "0",
    net_cents: "0",
    approved_cents: "0",
    approved_unknown: 0,
    undated_approved: 0,
    titled_cents: "0",
    forecast_cents: "0",
  },
  conversion: { emitted: 0, approved: 0, converted: 0, approval_basis_points: null, order_basis_points: null, untracked_emissions: 0 },
  daily: [],
  order_statuses: [],
};
