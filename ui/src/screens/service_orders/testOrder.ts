// An order document for the screen's tests, shaped as `get_service_order` answers it.
import type { OrderDocument, OrderTask } from "./orderDocument";

export const employeeId = "11111111-1111-4111-8111-111111111111";
export const archivedEmployeeId = "22222222-2222-4222-8222-222222222222";

export function testTask(patch: Partial<OrderTask> = {}): OrderTask {
  return {
    id: "33333333-3333-4333-8333-333333333333",
    description: "Trocar pastilhas",
    specialty: "brakes",
    employee_id: employeeId,
    employee_name: "Rui Damasceno",
    priority: "urgent",
    status: "pending",
    due_date: "2026-04-10",
    notes: "Nota interna da tarefa",
    source_item_id: null,
    started_at: null,
    completed_at: null,
    ...patch,
  };
}

export function testOrder(patch: Partial<OrderDocument> = {}): OrderDocument {
  return {
    id: "44444444-4444-4444-8444-444444444444",
    number: 42,
    version: 3,
    status: "open",
    created_at: "2026-03-10T13:00:00.000Z",
    updated_at: "2026-03-10T13:00:00.000Z",
    customer_id: "c",
    vehicle_id: "v",
    inspection_id: null,
    employee_id: employeeId,
    employee_name: "Rui Damasceno",
    due_date: "2026-04-10",
    notes: "Barulho ao frear",
    delivered_at: null,
    delivered_by: null,
    delivered_name: null,
    source_revision_id: null,
    source_snapshot: null,
    identity: {
      customer: { name: "Marta Quintela" },
      vehicle: { brand: "Fiat", model: "Uno", plate: "ABC1D23" },
      workshop: { name: "Oficina Conceição", phone: "11 5555-0000", email: "", address: "", logo: null },
      inspection: null,
    },
    tasks: [testTask()],
    materials: [
      {
        id: "55555555-5555-4555-8555-555555555555",
        description: "Cabo",
        quantity_milli: 2500,
        unit: "meter",
        notes: "Nota interna do material",
        status: "planned",
        source_item_id: null,
      },
    ],
    events: [
      {
        id: "e1",
        action: "created",
        created_at: "2026-03-10T13:00:00.000Z",
        employee_id: employeeId,
        employee_name: "Rui Damasceno",
        detail: { after: { notes: "Nota do histórico" } },
      },
      {
        id: "e2",
        action: "task_block",
        created_at: "2026-03-10T14:00:00.000Z",
        employee_id: employeeId,
        employee_name: "Rui Damasceno",
        detail: { notes: "Aguardando scanner" },
      },
    ],
    stock_movements: [],
    stock_reservations: [],
    finance: null,
    ...patch,
  };
}
