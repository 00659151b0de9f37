-- Aditiva: nenhuma escrita nas tabelas comerciais ou migrations anteriores.

CREATE TABLE service_orders (
  id text PRIMARY KEY NOT NULL,
  number integer NOT NULL UNIQUE CHECK (number > 0),
  request_id text NOT NULL UNIQUE,
  request_payload text NOT NULL CHECK (json_valid(request_payload)),
  customer_id text NOT NULL REFERENCES customers (id) ON DELETE RESTRICT,
  vehicle_id text NOT NULL REFERENCES vehicles (id) ON DELETE RESTRICT,
  employee_id text REFERENCES employees (id) ON DELETE RESTRICT,
  employee_name text NOT NULL DEFAULT '',
  inspection_id text REFERENCES inspections (id) ON DELETE RESTRICT,
  source_revision_id text UNIQUE REFERENCES estimate_revisions (id) ON DELETE RESTRICT,
  source_snapshot text CHECK (source_snapshot IS NULL OR json_valid(source_snapshot)),
  identity text NOT NULL CHECK (json_valid(identity)),
  status text NOT NULL DEFAULT 'draft' CHECK (status IN (
    'draft', 'open', 'in_progress', 'waiting_parts', 'completed', 'delivered', 'cancelled'
  )),
  due_date text NOT NULL DEFAULT '',
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 4000),
  version integer NOT NULL DEFAULT 1 CHECK (version > 0),
  delivered_at text,
  delivered_by text REFERENCES employees (id) ON DELETE RESTRICT,
  delivered_name text,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  CHECK ((source_revision_id IS NULL) = (source_snapshot IS NULL)),
  CHECK (status <> 'delivered' OR (
    delivered_at IS NOT NULL AND delivered_by IS NOT NULL AND delivered_name IS NOT NULL
  ))
) STRICT;

CREATE TABLE service_order_tasks (
  id text PRIMARY KEY NOT NULL,
  order_id text NOT NULL REFERENCES service_orders (id) ON DELETE RESTRICT,
  source_item_id text REFERENCES estimate_items (id) ON DELETE RESTRICT,
  description text NOT NULL CHECK (length(trim(description)) BETWEEN 1 AND 500),
  specialty text NOT NULL CHECK (length(specialty) BETWEEN 1 AND 80),
  employee_id text REFERENCES employees (id) ON DELETE RESTRICT,
  employee_name text NOT NULL DEFAULT '',
  priority text NOT NULL CHECK (priority IN ('low', 'normal', 'high', 'urgent')),
  status text NOT NULL DEFAULT 'pending'
    CHECK (status IN ('pending', 'in_progress', 'paused', 'completed', 'cancelled')),
  due_date text NOT NULL DEFAULT '',
  started_at text,
  completed_at text,
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 2000),
  CHECK (status <> 'completed' OR completed_at IS NOT NULL)
) STRICT;

CREATE TABLE service_order_materials (
  id text PRIMARY KEY NOT NULL,
  order_id text NOT NULL REFERENCES service_orders (id) ON DELETE RESTRICT,
  source_item_id text REFERENCES estimate_items (id) ON DELETE RESTRICT,
  description text NOT NULL CHECK (length(trim(description)) BETWEEN 1 AND 500),
  quantity_milli integer NOT NULL CHECK (quantity_milli BETWEEN 1 AND 1000000000),
  unit text NOT NULL CHECK (length(trim(unit)) BETWEEN 1 AND 30),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 2000),
  status text NOT NULL CHECK (status IN ('planned', 'requested', 'received', 'used'))
) STRICT;

CREATE TABLE service_order_events (
  sequence integer PRIMARY KEY AUTOINCREMENT,
  id text NOT NULL UNIQUE,
  order_id text NOT NULL REFERENCES service_orders (id) ON DELETE RESTRICT,
  request_id text NOT NULL UNIQUE,
  command text NOT NULL CHECK (json_valid(command)),
  action text NOT NULL,
  detail text NOT NULL CHECK (json_valid(detail)),
  employee_id text REFERENCES employees (id) ON DELETE RESTRICT,
  employee_name text NOT NULL DEFAULT '',
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE INDEX service_orders_status_date ON service_orders (status, created_at);
CREATE INDEX service_orders_vehicle ON service_orders (vehicle_id);
CREATE INDEX service_order_tasks_order ON service_order_tasks (order_id);
CREATE INDEX service_order_tasks_employee ON service_order_tasks (employee_id, status);
CREATE INDEX service_order_materials_order ON service_order_materials (order_id);
CREATE INDEX service_order_events_order ON service_order_events (order_id, sequence);

-- Creation order decides which code is reported: of the before-triggers of one table and
-- event, the one created last runs first.

CREATE TRIGGER service_order_no_delete
BEFORE DELETE ON service_orders
BEGIN
  SELECT RAISE(ABORT, 'service_order_no_delete');
END;

CREATE TRIGGER service_order_identity
BEFORE UPDATE ON service_orders
WHEN NEW.id IS NOT OLD.id OR NEW.number IS NOT OLD.number
  OR NEW.request_id IS NOT OLD.request_id OR NEW.request_payload IS NOT OLD.request_payload
  OR NEW.customer_id IS NOT OLD.customer_id OR NEW.vehicle_id IS NOT OLD.vehicle_id
  OR NEW.inspection_id IS NOT OLD.inspection_id
  OR NEW.source_revision_id IS NOT OLD.source_revision_id
  OR NEW.source_snapshot IS NOT OLD.source_snapshot
  OR NEW.identity IS NOT OLD.identity OR NEW.created_at IS NOT OLD.created_at
BEGIN
  SELECT RAISE(ABORT, 'service_order_identity_frozen');
END;

CREATE TRIGGER service_order_link
BEFORE INSERT ON service_orders
WHEN NOT EXISTS (SELECT 1 FROM vehicles WHERE id = NEW.vehicle_id AND customer_id = NEW.customer_id)
  OR (NEW.inspection_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM inspections WHERE id = NEW.inspection_id AND vehicle_id = NEW.vehicle_id
  ))
  OR (NEW.source_revision_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM estimate_revisions
    WHERE id = NEW.source_revision_id AND status = 'approved'
      AND vehicle_id = NEW.vehicle_id AND customer_id = NEW.customer_id
      AND inspection_id IS NEW.inspection_id
  ))
BEGIN
  SELECT RAISE(ABORT, 'service_order_link_invalid');
END;

CREATE TRIGGER service_order_transition
BEFORE UPDATE OF status ON service_orders
WHEN NEW.status IS NOT OLD.status AND NOT (
  (OLD.status = 'draft' AND NEW.status IN ('open', 'cancelled'))
  OR (OLD.status = 'open' AND NEW.status IN ('in_progress', 'waiting_parts', 'cancelled'))
  OR (OLD.status = 'in_progress' AND NEW.status IN ('waiting_parts', 'completed', 'cancelled'))
  OR (OLD.status = 'waiting_parts' AND NEW.status IN ('in_progress', 'cancelled'))
  OR (OLD.status = 'completed' AND NEW.status = 'delivered')
)
BEGIN
  SELECT RAISE(ABORT, 'service_order_transition_invalid');
END;

-- A closed order changes only once more, by its delivery.
CREATE TRIGGER service_order_closed
BEFORE UPDATE ON service_orders
WHEN OLD.status IN ('completed', 'delivered', 'cancelled') AND NOT (
  OLD.status = 'completed' AND NEW.status = 'delivered'
  AND NEW.notes IS OLD.notes AND NEW.due_date IS OLD.due_date
  AND NEW.employee_id IS OLD.employee_id AND NEW.employee_name IS OLD.employee_name
)
BEGIN
  SELECT RAISE(ABORT, 'service_order_closed');
END;

CREATE TRIGGER service_order_complete
BEFORE UPDATE OF status ON service_orders
WHEN NEW.status = 'completed' AND (
  NOT EXISTS (SELECT 1 FROM service_order_tasks WHERE order_id = OLD.id AND status = 'completed')
  OR EXISTS (
    SELECT 1 FROM service_order_tasks
    WHERE order_id = OLD.id AND status NOT IN ('completed', 'cancelled')
  )
)
BEGIN
  SELECT RAISE(ABORT, 'service_order_unfinished_tasks');
END;

CREATE TRIGGER service_order_event_update
BEFORE UPDATE ON service_order_events
BEGIN
  SELECT RAISE(ABORT, 'service_order_history_immutable');
END;

CREATE TRIGGER service_order_event_delete
BEFORE DELETE ON service_order_events
BEGIN
  SELECT RAISE(ABORT, 'service_order_history_immutable');
END;

CREATE TRIGGER service_order_tasks_insert_closed
BEFORE INSERT ON service_order_tasks
WHEN EXISTS (
  SELECT 1 FROM service_orders
  WHERE id = NEW.order_id AND status IN ('completed', 'delivered', 'cancelled')
)
BEGIN
  SELECT RAISE(ABORT, 'service_order_closed');
END;

CREATE TRIGGER service_order_tasks_update_closed
BEFORE UPDATE ON service_order_tasks
WHEN EXISTS (
  SELECT 1 FROM service_orders
  WHERE id = OLD.order_id AND status IN ('completed', 'delivered', 'cancelled')
)
  OR NEW.id IS NOT OLD.id OR NEW.order_id IS NOT OLD.order_id
  OR NEW.source_item_id IS NOT OLD.source_item_id
BEGIN
  SELECT RAISE(ABORT, 'service_order_item_frozen');
END;

CREATE TRIGGER service_order_tasks_no_delete
BEFORE DELETE ON service_order_tasks
BEGIN
  SELECT RAISE(ABORT, 'service_order_item_no_delete');
END;

CREATE TRIGGER service_order_tasks_source
BEFORE INSERT ON service_order_tasks
WHEN NEW.source_item_id IS NOT NULL AND NOT EXISTS (
  SELECT 1 FROM estimate_items AS item
  JOIN service_orders AS source_order ON source_order.source_revision_id = item.revision_id
  WHERE item.id = NEW.source_item_id AND source_order.id = NEW.order_id
)
BEGIN
  SELECT RAISE(ABORT, 'service_order_item_source_invalid');
END;

CREATE TRIGGER service_order_materials_insert_closed
BEFORE INSERT ON service_order_materials
WHEN EXISTS (
  SELECT 1 FROM service_orders
  WHERE id = NEW.order_id AND status IN ('completed', 'delivered', 'cancelled')
)
BEGIN
  SELECT RAISE(ABORT, 'service_order_closed');
END;

CREATE TRIGGER service_order_materials_update_closed
BEFORE UPDATE ON service_order_materials
WHEN EXISTS (
  SELECT 1 FROM service_orders
  WHERE id = OLD.order_id AND status IN ('completed', 'delivered', 'cancelled')
)
  OR NEW.id IS NOT OLD.id OR NEW.order_id IS NOT OLD.order_id
  OR NEW.source_item_id IS NOT OLD.source_item_id
BEGIN
  SELECT RAISE(ABORT, 'service_order_item_frozen');
END;

CREATE TRIGGER service_order_materials_no_delete
BEFORE DELETE ON service_order_materials
BEGIN
  SELECT RAISE(ABORT, 'service_order_item_no_delete');
END;

CREATE TRIGGER service_order_materials_source
BEFORE INSERT ON service_order_materials
WHEN NEW.source_item_id IS NOT NULL AND NOT EXISTS (
  SELECT 1 FROM estimate_items AS item
  JOIN service_orders AS source_order ON source_order.source_revision_id = item.revision_id
  WHERE item.id = NEW.source_item_id AND source_order.id = NEW.order_id
)
BEGIN
  SELECT RAISE(ABORT, 'service_order_item_source_invalid');
END;

CREATE TRIGGER service_order_task_frozen
BEFORE UPDATE ON service_order_tasks
WHEN OLD.status IN ('completed', 'cancelled')
BEGIN
  SELECT RAISE(ABORT, 'service_order_task_frozen');
END;

CREATE TRIGGER service_order_task_transition
BEFORE UPDATE OF status ON service_order_tasks
WHEN NEW.status IS NOT OLD.status AND NOT (
  (OLD.status = 'pending' AND NEW.status IN ('in_progress', 'cancelled'))
  OR (OLD.status = 'in_progress' AND NEW.status IN ('paused', 'completed', 'cancelled'))
  OR (OLD.status = 'paused' AND NEW.status IN ('in_progress', 'cancelled'))
)
BEGIN
  SELECT RAISE(ABORT, 'service_order_task_transition_invalid');
END;
