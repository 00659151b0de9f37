-- Recursos físicos opcionais; preserva integralmente os agendamentos/eventos anteriores.

CREATE TABLE agenda_resources (
  id text PRIMARY KEY NOT NULL,
  name text NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 120),
  kind text NOT NULL CHECK (kind IN ('box', 'lift', 'booth', 'equipment', 'other')),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 2000),
  version integer NOT NULL DEFAULT 1 CHECK (version > 0),
  archived_at text,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE appointment_resources (
  appointment_id text NOT NULL REFERENCES appointments (id) ON DELETE RESTRICT,
  resource_id text NOT NULL REFERENCES agenda_resources (id) ON DELETE RESTRICT,
  resource_name text NOT NULL,
  resource_kind text NOT NULL,
  PRIMARY KEY (appointment_id, resource_id)
) STRICT;

CREATE TABLE agenda_resource_events (
  sequence integer PRIMARY KEY AUTOINCREMENT,
  id text NOT NULL UNIQUE,
  request_id text NOT NULL UNIQUE,
  command text NOT NULL CHECK (json_valid(command)),
  resource_id text NOT NULL REFERENCES agenda_resources (id) ON DELETE RESTRICT,
  action text NOT NULL CHECK (action IN ('resource_save', 'resource_archive')),
  detail text NOT NULL CHECK (json_valid(detail)),
  employee_id text NOT NULL REFERENCES employees (id) ON DELETE RESTRICT,
  employee_name text NOT NULL,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE UNIQUE INDEX agenda_resource_active_name ON agenda_resources(name COLLATE NOCASE)
  WHERE archived_at IS NULL;
CREATE INDEX appointment_resources_resource ON appointment_resources(resource_id, appointment_id);

CREATE TRIGGER agenda_resource_no_delete
BEFORE DELETE ON agenda_resources
BEGIN
  SELECT RAISE(ABORT, 'agenda_resource_no_delete');
END;

CREATE INDEX agenda_resource_events_resource ON agenda_resource_events(resource_id, sequence DESC);

-- Appointment instants are UTC texts to the second with "Z"; "now" is written the same way.
CREATE TRIGGER agenda_resource_update_guard
BEFORE UPDATE ON agenda_resources
WHEN NEW.id IS NOT OLD.id
  OR NEW.created_at IS NOT OLD.created_at
  OR (OLD.archived_at IS NOT NULL AND (
    NEW.name IS NOT OLD.name OR NEW.kind IS NOT OLD.kind OR NEW.notes IS NOT OLD.notes))
  OR (NEW.archived_at IS NOT NULL AND OLD.archived_at IS NULL AND EXISTS (
    SELECT 1 FROM appointment_resources ar JOIN appointments a ON a.id = ar.appointment_id
    WHERE ar.resource_id = OLD.id
      AND a.status IN ('scheduled', 'arrived', 'in_progress')
      AND a.ends_at > strftime('%Y-%m-%dT%H:%M:%SZ', 'now')))
BEGIN
  SELECT RAISE(ABORT, 'agenda_resource_frozen_or_booked');
END;

CREATE TRIGGER appointment_resource_insert_guard
BEFORE INSERT ON appointment_resources
WHEN NOT EXISTS (
    SELECT 1 FROM appointments a
    WHERE a.id = NEW.appointment_id AND a.status IN ('scheduled', 'arrived'))
  OR NOT EXISTS (
    SELECT 1 FROM agenda_resources r
    WHERE r.id = NEW.resource_id AND r.archived_at IS NULL
      AND r.name = NEW.resource_name AND r.kind = NEW.resource_kind)
BEGIN
  SELECT RAISE(ABORT, 'appointment_resource_inactive_or_frozen');
END;

CREATE TRIGGER appointment_resource_overlap
BEFORE INSERT ON appointment_resources
WHEN EXISTS (
    SELECT 1 FROM appointments a
    JOIN appointment_resources other ON other.resource_id = NEW.resource_id
    JOIN appointments b ON b.id = other.appointment_id
    WHERE a.id = NEW.appointment_id
      AND length(trim(a.overlap_reason)) < 3
      AND b.id <> a.id
      AND b.status IN ('scheduled', 'arrived', 'in_progress')
      AND b.starts_at < a.ends_at AND b.ends_at > a.starts_at)
BEGIN
  SELECT RAISE(ABORT, 'appointment_resource_overlap');
END;

CREATE TRIGGER appointment_resource_no_update
BEFORE UPDATE ON appointment_resources
BEGIN
  SELECT RAISE(ABORT, 'appointment_resource_immutable');
END;

CREATE TRIGGER appointment_resource_delete_guard
BEFORE DELETE ON appointment_resources
WHEN NOT EXISTS (
    SELECT 1 FROM appointments a
    WHERE a.id = OLD.appointment_id AND a.status IN ('scheduled', 'arrived'))
BEGIN
  SELECT RAISE(ABORT, 'appointment_resource_frozen');
END;

CREATE TRIGGER appointment_resource_rebook_guard
BEFORE UPDATE ON appointments
WHEN NEW.status IN ('scheduled', 'arrived', 'in_progress') AND (
    ((NEW.starts_at IS NOT OLD.starts_at OR NEW.ends_at IS NOT OLD.ends_at
        OR NEW.status IS NOT OLD.status)
      AND EXISTS (
        SELECT 1 FROM appointment_resources ar JOIN agenda_resources r ON r.id = ar.resource_id
        WHERE ar.appointment_id = OLD.id AND r.archived_at IS NOT NULL))
    OR ((OLD.status NOT IN ('scheduled', 'arrived', 'in_progress')
        OR NEW.starts_at IS NOT OLD.starts_at OR NEW.ends_at IS NOT OLD.ends_at)
      AND length(trim(NEW.overlap_reason)) < 3
      AND EXISTS (
        SELECT 1 FROM appointment_resources ar
        JOIN appointment_resources other ON other.resource_id = ar.resource_id
        JOIN appointments b ON b.id = other.appointment_id
        WHERE ar.appointment_id = OLD.id
          AND b.id <> OLD.id
          AND b.status IN ('scheduled', 'arrived', 'in_progress')
          AND b.starts_at < NEW.ends_at AND b.ends_at > NEW.starts_at)))
BEGIN
  SELECT RAISE(ABORT, 'appointment_resource_overlap_or_archived');
END;

CREATE TRIGGER agenda_resource_event_update
BEFORE UPDATE ON agenda_resource_events
BEGIN
  SELECT RAISE(ABORT, 'agenda_resource_history_immutable');
END;

CREATE TRIGGER agenda_resource_event_delete
BEFORE DELETE ON agenda_resource_events
BEGIN
  SELECT RAISE(ABORT, 'agenda_resource_history_immutable');
END;

-- The two agenda event logs share one space of request identifiers.
CREATE TRIGGER agenda_resource_request_guard
BEFORE INSERT ON agenda_resource_events
WHEN EXISTS (SELECT 1 FROM appointment_events ae WHERE ae.request_id = NEW.request_id)
BEGIN
  SELECT RAISE(ABORT, 'agenda_request_conflict');
END;

CREATE TRIGGER appointment_resource_request_guard
BEFORE INSERT ON appointment_events
WHEN EXISTS (SELECT 1 FROM agenda_resource_events re WHERE re.request_id = NEW.request_id)
BEGIN
  SELECT RAISE(ABORT, 'agenda_request_conflict');
END;
