-- Incremental: não modifica nenhuma tabela da Fase 1 ou 2A.

CREATE TABLE estimates (
  id text PRIMARY KEY NOT NULL,
  number integer NOT NULL UNIQUE CHECK (number > 0),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE estimate_revisions (
  id text PRIMARY KEY NOT NULL,
  estimate_id text NOT NULL REFERENCES estimates (id) ON DELETE RESTRICT,
  revision integer NOT NULL CHECK (revision > 0),
  status text NOT NULL DEFAULT 'draft'
    CHECK (status IN ('draft', 'issued', 'approved', 'refused', 'cancelled')),
  version integer NOT NULL DEFAULT 1 CHECK (version > 0),
  customer_id text NOT NULL REFERENCES customers (id) ON DELETE RESTRICT,
  vehicle_id text NOT NULL REFERENCES vehicles (id) ON DELETE RESTRICT,
  employee_id text REFERENCES employees (id) ON DELETE RESTRICT,
  inspection_id text REFERENCES inspections (id) ON DELETE RESTRICT,
  issue_date text NOT NULL,
  valid_until text NOT NULL,
  notes text NOT NULL DEFAULT '',
  conditions text NOT NULL DEFAULT '',
  discount_kind text NOT NULL CHECK (discount_kind IN ('fixed', 'percent')),
  discount_value integer NOT NULL CHECK (discount_value BETWEEN 0 AND 9000000000000),
  snapshot text CHECK (snapshot IS NULL OR json_valid(snapshot)),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  UNIQUE (estimate_id, revision),
  CHECK (valid_until >= issue_date),
  CHECK (status NOT IN ('issued', 'approved', 'refused') OR snapshot IS NOT NULL),
  CHECK (discount_kind <> 'percent' OR discount_value <= 10000)
) STRICT;

CREATE TABLE estimate_items (
  id text PRIMARY KEY NOT NULL,
  revision_id text NOT NULL REFERENCES estimate_revisions (id) ON DELETE RESTRICT,
  position integer NOT NULL CHECK (position BETWEEN 0 AND 199),
  category text NOT NULL CHECK (category IN (
    'labor', 'bodywork', 'paint', 'parts', 'materials', 'outsourced', 'other', 'mechanical',
    'engine', 'brakes', 'electrical', 'ac', 'tires', 'maintenance', 'custom'
  )),
  category_label text NOT NULL DEFAULT '' CHECK (length(category_label) <= 80),
  description text NOT NULL CHECK (length(trim(description)) BETWEEN 1 AND 500),
  unit text NOT NULL CHECK (unit IN ('unit', 'hour', 'liter', 'kg', 'm2', 'service', 'other')),
  quantity_milli integer NOT NULL CHECK (quantity_milli BETWEEN 1 AND 1000000000),
  price_cents integer NOT NULL CHECK (price_cents BETWEEN 0 AND 9000000000000),
  cost_cents integer CHECK (cost_cents IS NULL OR cost_cents BETWEEN 0 AND 9000000000000),
  notes text NOT NULL DEFAULT '',
  UNIQUE (revision_id, position),
  CHECK (category <> 'custom' OR length(trim(category_label)) > 0)
) STRICT;

CREATE TABLE estimate_events (
  sequence integer PRIMARY KEY AUTOINCREMENT,
  revision_id text NOT NULL REFERENCES estimate_revisions (id) ON DELETE RESTRICT,
  action text NOT NULL,
  detail text NOT NULL CHECK (json_valid(detail)),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE estimate_decisions (
  id text PRIMARY KEY NOT NULL,
  revision_id text NOT NULL REFERENCES estimate_revisions (id) ON DELETE RESTRICT,
  action text NOT NULL CHECK (action IN ('approved', 'refused', 'cancelled')),
  occurred_at text NOT NULL,
  employee_id text NOT NULL REFERENCES employees (id) ON DELETE RESTRICT,
  employee_name text NOT NULL,
  representative text NOT NULL,
  channel text NOT NULL CHECK (channel IN ('presential', 'phone', 'whatsapp', 'email', 'other')),
  notes text NOT NULL DEFAULT '',
  reference text NOT NULL DEFAULT '',
  recorded_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE workshop_specialties (
  code text PRIMARY KEY NOT NULL CHECK (code IN (
    'mechanical', 'engine', 'brakes', 'electrical', 'ac', 'bodywork', 'paint', 'tires',
    'maintenance', 'multiservice'
  )),
  workshop_id integer NOT NULL DEFAULT 1 CHECK (workshop_id = 1)
    REFERENCES workshop (id) ON DELETE RESTRICT
) STRICT;

CREATE UNIQUE INDEX estimate_one_draft ON estimate_revisions (estimate_id) WHERE status = 'draft';
CREATE INDEX estimate_revision_status ON estimate_revisions (status, issue_date);

CREATE TRIGGER estimate_no_delete
BEFORE DELETE ON estimates
BEGIN
  SELECT RAISE(ABORT, 'estimate_no_delete');
END;

CREATE TRIGGER estimate_header_immutable
BEFORE UPDATE ON estimates
BEGIN
  SELECT RAISE(ABORT, 'estimate_header_immutable');
END;

CREATE TRIGGER estimate_revision_no_delete
BEFORE DELETE ON estimate_revisions
BEGIN
  SELECT RAISE(ABORT, 'revision_no_delete');
END;

CREATE TRIGGER estimate_revision_identity
BEFORE UPDATE ON estimate_revisions
WHEN NEW.id IS NOT OLD.id OR NEW.estimate_id IS NOT OLD.estimate_id
  OR NEW.revision IS NOT OLD.revision OR NEW.created_at IS NOT OLD.created_at
BEGIN
  SELECT RAISE(ABORT, 'revision_identity_immutable');
END;

-- Once a revision has left draft, only status, version and updated_at may change.
CREATE TRIGGER estimate_revision_immutable
BEFORE UPDATE ON estimate_revisions
WHEN OLD.status <> 'draft' AND (
  NEW.customer_id IS NOT OLD.customer_id OR NEW.vehicle_id IS NOT OLD.vehicle_id
  OR NEW.employee_id IS NOT OLD.employee_id OR NEW.inspection_id IS NOT OLD.inspection_id
  OR NEW.issue_date IS NOT OLD.issue_date OR NEW.valid_until IS NOT OLD.valid_until
  OR NEW.notes IS NOT OLD.notes OR NEW.conditions IS NOT OLD.conditions
  OR NEW.discount_kind IS NOT OLD.discount_kind OR NEW.discount_value IS NOT OLD.discount_value
  OR NEW.snapshot IS NOT OLD.snapshot
)
BEGIN
  SELECT RAISE(ABORT, 'issued_revision_immutable');
END;

CREATE TRIGGER estimate_status_guard
BEFORE UPDATE OF status ON estimate_revisions
WHEN NEW.status IS NOT OLD.status AND NOT (
  (OLD.status = 'draft' AND NEW.status IN ('issued', 'cancelled'))
  OR (OLD.status = 'issued' AND NEW.status IN ('approved', 'refused', 'cancelled'))
)
BEGIN
  SELECT RAISE(ABORT, 'estimate_transition_invalid');
END;

-- Ownership is tested only when a revision is written: a later change of the vehicle's
-- owner leaves existing revisions as they are.
CREATE TRIGGER estimate_link_insert
BEFORE INSERT ON estimate_revisions
WHEN NOT EXISTS (SELECT 1 FROM vehicles WHERE id = NEW.vehicle_id AND customer_id = NEW.customer_id)
  OR (NEW.inspection_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM inspections WHERE id = NEW.inspection_id AND vehicle_id = NEW.vehicle_id
  ))
BEGIN
  SELECT RAISE(ABORT, 'estimate_link_invalid');
END;

CREATE TRIGGER estimate_link_update
BEFORE UPDATE OF customer_id, vehicle_id, inspection_id ON estimate_revisions
WHEN NOT EXISTS (SELECT 1 FROM vehicles WHERE id = NEW.vehicle_id AND customer_id = NEW.customer_id)
  OR (NEW.inspection_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM inspections WHERE id = NEW.inspection_id AND vehicle_id = NEW.vehicle_id
  ))
BEGIN
  SELECT RAISE(ABORT, 'estimate_link_invalid');
END;

CREATE TRIGGER estimate_item_insert
BEFORE INSERT ON estimate_items
WHEN NOT EXISTS (SELECT 1 FROM estimate_revisions WHERE id = NEW.revision_id AND status = 'draft')
BEGIN
  SELECT RAISE(ABORT, 'issued_items_immutable');
END;

CREATE TRIGGER estimate_item_update
BEFORE UPDATE ON estimate_items
WHEN NOT EXISTS (SELECT 1 FROM estimate_revisions WHERE id = OLD.revision_id AND status = 'draft')
  OR NOT EXISTS (SELECT 1 FROM estimate_revisions WHERE id = NEW.revision_id AND status = 'draft')
BEGIN
  SELECT RAISE(ABORT, 'issued_items_immutable');
END;

CREATE TRIGGER estimate_item_delete
BEFORE DELETE ON estimate_items
WHEN NOT EXISTS (SELECT 1 FROM estimate_revisions WHERE id = OLD.revision_id AND status = 'draft')
BEGIN
  SELECT RAISE(ABORT, 'issued_items_immutable');
END;

CREATE TRIGGER estimate_event_update
BEFORE UPDATE ON estimate_events
BEGIN
  SELECT RAISE(ABORT, 'estimate_history_immutable');
END;

CREATE TRIGGER estimate_event_delete
BEFORE DELETE ON estimate_events
BEGIN
  SELECT RAISE(ABORT, 'estimate_history_immutable');
END;

CREATE TRIGGER estimate_decision_update
BEFORE UPDATE ON estimate_decisions
BEGIN
  SELECT RAISE(ABORT, 'estimate_decision_immutable');
END;

CREATE TRIGGER estimate_decision_delete
BEFORE DELETE ON estimate_decisions
BEGIN
  SELECT RAISE(ABORT, 'estimate_decision_immutable');
END;
