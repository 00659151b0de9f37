-- Agenda: appointments of customers' vehicles and their event log.
-- Instants are UTC texts to the second with "Z", so comparing the texts compares the instants.

CREATE TABLE appointments (
  id text PRIMARY KEY NOT NULL,
  number integer NOT NULL UNIQUE CHECK (number > 0),
  title text NOT NULL CHECK (length(trim(title)) BETWEEN 1 AND 160),
  customer_id text NOT NULL REFERENCES customers (id) ON DELETE RESTRICT,
  vehicle_id text NOT NULL REFERENCES vehicles (id) ON DELETE RESTRICT,
  customer_name text NOT NULL,
  vehicle_label text NOT NULL,
  employee_id text REFERENCES employees (id) ON DELETE RESTRICT,
  employee_name text,
  order_id text REFERENCES service_orders (id) ON DELETE RESTRICT,
  specialty text NOT NULL,
  specialty_label text NOT NULL,
  starts_at text NOT NULL,
  ends_at text NOT NULL,
  start_offset_minutes integer NOT NULL CHECK (start_offset_minutes BETWEEN -840 AND 840),
  end_offset_minutes integer NOT NULL CHECK (end_offset_minutes BETWEEN -840 AND 840),
  status text NOT NULL DEFAULT 'scheduled' CHECK (status IN (
    'scheduled', 'arrived', 'in_progress', 'completed', 'cancelled', 'no_show')),
  priority text NOT NULL DEFAULT 'normal' CHECK (priority IN ('low', 'normal', 'high', 'urgent')),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 2000),
  overlap_reason text NOT NULL DEFAULT '' CHECK (length(overlap_reason) <= 2000),
  version integer NOT NULL DEFAULT 1 CHECK (version > 0),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  CHECK (ends_at > starts_at)
) STRICT;

CREATE TABLE appointment_events (
  sequence integer PRIMARY KEY AUTOINCREMENT,
  id text NOT NULL UNIQUE,
  request_id text NOT NULL UNIQUE,
  command text NOT NULL CHECK (json_valid(command)),
  appointment_id text NOT NULL REFERENCES appointments (id) ON DELETE RESTRICT,
  action text NOT NULL,
  detail text NOT NULL CHECK (json_valid(detail)),
  employee_id text NOT NULL REFERENCES employees (id) ON DELETE RESTRICT,
  employee_name text NOT NULL,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE INDEX appointments_interval ON appointments(starts_at, ends_at, status);
CREATE INDEX appointments_employee ON appointments(employee_id, starts_at, ends_at);
CREATE INDEX appointments_vehicle ON appointments(vehicle_id, starts_at, ends_at);

CREATE TRIGGER appointment_links_insert
BEFORE INSERT ON appointments
WHEN NOT EXISTS (
    SELECT 1 FROM vehicles v JOIN customers c ON c.id = v.customer_id
    WHERE v.id = NEW.vehicle_id AND v.customer_id = NEW.customer_id
      AND v.archived_at IS NULL AND c.archived_at IS NULL)
  OR (NEW.employee_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM employees e WHERE e.id = NEW.employee_id AND e.archived_at IS NULL))
  OR (NEW.order_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM service_orders o
    WHERE o.id = NEW.order_id AND o.customer_id = NEW.customer_id
      AND o.vehicle_id = NEW.vehicle_id AND o.status NOT IN ('delivered', 'cancelled')))
BEGIN
  SELECT RAISE(ABORT, 'appointment_invalid_links');
END;

CREATE TRIGGER appointment_links_update
BEFORE UPDATE ON appointments
WHEN (NEW.employee_id IS NOT OLD.employee_id AND NEW.employee_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM employees e WHERE e.id = NEW.employee_id AND e.archived_at IS NULL))
  OR (NEW.order_id IS NOT OLD.order_id AND NEW.order_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM service_orders o
    WHERE o.id = NEW.order_id AND o.customer_id = NEW.customer_id
      AND o.vehicle_id = NEW.vehicle_id AND o.status NOT IN ('delivered', 'cancelled')))
BEGIN
  SELECT RAISE(ABORT, 'appointment_invalid_links');
END;

-- Intervals are half-open: one that ends when the next starts does not clash with it.
CREATE TRIGGER appointment_overlap_insert
BEFORE INSERT ON appointments
WHEN NEW.status IN ('scheduled', 'arrived', 'in_progress')
  AND length(trim(NEW.overlap_reason)) < 3
  AND (EXISTS (
      SELECT 1 FROM appointments a
      WHERE a.vehicle_id = NEW.vehicle_id
        AND a.starts_at < NEW.ends_at AND a.ends_at > NEW.starts_at
        AND a.status IN ('scheduled', 'arrived', 'in_progress'))
    OR (NEW.employee_id IS NOT NULL AND EXISTS (
      SELECT 1 FROM appointments a
      WHERE a.employee_id = NEW.employee_id
        AND a.starts_at < NEW.ends_at AND a.ends_at > NEW.starts_at
        AND a.status IN ('scheduled', 'arrived', 'in_progress'))))
BEGIN
  SELECT RAISE(ABORT, 'appointment_overlap_confirmation_required');
END;

CREATE TRIGGER appointment_overlap_update
BEFORE UPDATE ON appointments
WHEN NEW.status IN ('scheduled', 'arrived', 'in_progress')
  AND (OLD.status NOT IN ('scheduled', 'arrived', 'in_progress')
    OR NEW.starts_at IS NOT OLD.starts_at
    OR NEW.ends_at IS NOT OLD.ends_at
    OR NEW.employee_id IS NOT OLD.employee_id)
  AND length(trim(NEW.overlap_reason)) < 3
  AND (EXISTS (
      SELECT 1 FROM appointments a
      WHERE a.vehicle_id = NEW.vehicle_id AND a.id <> OLD.id
        AND a.starts_at < NEW.ends_at AND a.ends_at > NEW.starts_at
        AND a.status IN ('scheduled', 'arrived', 'in_progress'))
    OR (NEW.employee_id IS NOT NULL AND EXISTS (
      SELECT 1 FROM appointments a
      WHERE a.employee_id = NEW.employee_id AND a.id <> OLD.id
        AND a.starts_at < NEW.ends_at AND a.ends_at > NEW.starts_at
        AND a.status IN ('scheduled', 'arrived', 'in_progress'))))
BEGIN
  SELECT RAISE(ABORT, 'appointment_overlap_confirmation_required');
END;

CREATE TRIGGER appointment_update_guard
BEFORE UPDATE ON appointments
WHEN OLD.status IN ('completed', 'cancelled', 'no_show')
  OR NEW.id IS NOT OLD.id
  OR NEW.number IS NOT OLD.number
  OR NEW.created_at IS NOT OLD.created_at
  OR NEW.customer_id IS NOT OLD.customer_id
  OR NEW.vehicle_id IS NOT OLD.vehicle_id
  OR NEW.customer_name IS NOT OLD.customer_name
  OR NEW.vehicle_label IS NOT OLD.vehicle_label
  OR (NEW.status IS NOT OLD.status AND NOT (
    (OLD.status = 'scheduled' AND NEW.status IN ('arrived', 'cancelled', 'no_show'))
    OR (OLD.status = 'arrived' AND NEW.status IN ('in_progress', 'cancelled'))
    OR (OLD.status = 'in_progress' AND NEW.status IN ('completed', 'cancelled'))))
BEGIN
  SELECT RAISE(ABORT, 'appointment_frozen_or_invalid_transition');
END;

CREATE TRIGGER appointment_no_delete
BEFORE DELETE ON appointments
BEGIN
  SELECT RAISE(ABORT, 'appointment_no_delete');
END;

CREATE TRIGGER appointment_event_update
BEFORE UPDATE ON appointment_events
BEGIN
  SELECT RAISE(ABORT, 'appointment_history_immutable');
END;

CREATE TRIGGER appointment_event_delete
BEFORE DELETE ON appointment_events
BEGIN
  SELECT RAISE(ABORT, 'appointment_history_immutable');
END;
