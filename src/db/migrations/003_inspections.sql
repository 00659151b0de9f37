-- Incremental: mantém integralmente as tabelas anteriores.

CREATE TABLE inspections (
  number integer PRIMARY KEY AUTOINCREMENT,
  id text NOT NULL UNIQUE,
  vehicle_id text NOT NULL REFERENCES vehicles (id) ON DELETE RESTRICT,
  inspected_at text NOT NULL CHECK (length(inspected_at) BETWEEN 16 AND 35),
  responsible text NOT NULL DEFAULT '' CHECK (length(responsible) <= 120),
  mileage integer CHECK (mileage IS NULL OR mileage BETWEEN 0 AND 9999999),
  fuel text NOT NULL DEFAULT 'Não informado'
    CHECK (fuel IN ('Não informado', 'Reserva', '1/4', '1/2', '3/4', 'Cheio')),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 4000),
  status text NOT NULL DEFAULT 'draft' CHECK (status IN ('draft', 'completed', 'cancelled')),
  version integer NOT NULL DEFAULT 1,
  snapshot text,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  completed_at text,
  CHECK (
    (status = 'completed' AND completed_at IS NOT NULL AND snapshot IS NOT NULL)
    OR (status <> 'completed' AND completed_at IS NULL)
  )
) STRICT;

CREATE TABLE inspection_checklist (
  inspection_id text NOT NULL REFERENCES inspections (id) ON DELETE RESTRICT,
  item_key text NOT NULL,
  state text NOT NULL CHECK (state IN ('regular', 'irregular', 'unchecked')),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 500),
  PRIMARY KEY (inspection_id, item_key)
) STRICT;

CREATE TABLE inspection_damages (
  id text PRIMARY KEY NOT NULL,
  inspection_id text NOT NULL REFERENCES inspections (id) ON DELETE RESTRICT,
  region text NOT NULL,
  kind text NOT NULL,
  description text NOT NULL CHECK (length(description) BETWEEN 1 AND 1000),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 1000),
  UNIQUE (id, inspection_id)
) STRICT;

CREATE TABLE inspection_photos (
  id text PRIMARY KEY NOT NULL,
  inspection_id text NOT NULL REFERENCES inspections (id) ON DELETE RESTRICT,
  damage_id text,
  region text NOT NULL,
  caption text NOT NULL DEFAULT '' CHECK (length(caption) <= 300),
  position integer NOT NULL CHECK (position >= 0),
  file_name text NOT NULL UNIQUE,
  thumbnail_name text NOT NULL UNIQUE,
  width integer NOT NULL CHECK (width > 0),
  height integer NOT NULL CHECK (height > 0),
  bytes integer NOT NULL CHECK (bytes > 0),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  removed_at text,
  FOREIGN KEY (damage_id, inspection_id)
    REFERENCES inspection_damages (id, inspection_id) ON DELETE RESTRICT
) STRICT;

CREATE TABLE inspection_history (
  sequence integer PRIMARY KEY AUTOINCREMENT,
  inspection_id text NOT NULL REFERENCES inspections (id) ON DELETE RESTRICT,
  action text NOT NULL,
  actor text NOT NULL,
  detail text NOT NULL,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE INDEX inspections_vehicle ON inspections (vehicle_id, created_at DESC);
CREATE INDEX inspections_status ON inspections (status, created_at DESC);
CREATE INDEX inspection_damages_parent ON inspection_damages (inspection_id);
CREATE INDEX inspection_photos_parent ON inspection_photos (inspection_id, removed_at, position);
CREATE INDEX inspection_history_parent ON inspection_history (inspection_id, sequence);

-- A draft is the only editable state: once an inspection leaves it, the inspection and all of
-- its rows are frozen. A child row whose inspection does not exist is left to the reference.

CREATE TRIGGER inspection_final_locked
BEFORE UPDATE ON inspections
WHEN OLD.status <> 'draft'
BEGIN
  SELECT RAISE(ABORT, 'inspection_locked');
END;

CREATE TRIGGER inspection_no_delete
BEFORE DELETE ON inspections
BEGIN
  SELECT RAISE(ABORT, 'inspection_no_delete');
END;

CREATE TRIGGER inspection_history_no_update
BEFORE UPDATE ON inspection_history
BEGIN
  SELECT RAISE(ABORT, 'history_immutable');
END;

CREATE TRIGGER inspection_history_no_delete
BEFORE DELETE ON inspection_history
BEGIN
  SELECT RAISE(ABORT, 'history_immutable');
END;

CREATE TRIGGER checklist_insert_guard
BEFORE INSERT ON inspection_checklist
WHEN EXISTS (SELECT 1 FROM inspections WHERE id = NEW.inspection_id AND status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'inspection_locked');
END;

CREATE TRIGGER checklist_update_guard
BEFORE UPDATE ON inspection_checklist
WHEN EXISTS (SELECT 1 FROM inspections WHERE id = OLD.inspection_id AND status <> 'draft')
  OR NEW.inspection_id IS NOT OLD.inspection_id
BEGIN
  SELECT RAISE(ABORT, 'inspection_locked');
END;

CREATE TRIGGER checklist_delete_guard
BEFORE DELETE ON inspection_checklist
WHEN EXISTS (SELECT 1 FROM inspections WHERE id = OLD.inspection_id AND status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'inspection_locked');
END;

CREATE TRIGGER damage_insert_guard
BEFORE INSERT ON inspection_damages
WHEN EXISTS (SELECT 1 FROM inspections WHERE id = NEW.inspection_id AND status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'inspection_locked');
END;

CREATE TRIGGER damage_update_guard
BEFORE UPDATE ON inspection_damages
WHEN EXISTS (SELECT 1 FROM inspections WHERE id = OLD.inspection_id AND status <> 'draft')
  OR NEW.inspection_id IS NOT OLD.inspection_id
BEGIN
  SELECT RAISE(ABORT, 'inspection_locked');
END;

CREATE TRIGGER damage_delete_guard
BEFORE DELETE ON inspection_damages
WHEN EXISTS (SELECT 1 FROM inspections WHERE id = OLD.inspection_id AND status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'inspection_locked');
END;

CREATE TRIGGER photo_insert_guard
BEFORE INSERT ON inspection_photos
WHEN EXISTS (SELECT 1 FROM inspections WHERE id = NEW.inspection_id AND status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'inspection_locked');
END;

CREATE TRIGGER photo_update_guard
BEFORE UPDATE ON inspection_photos
WHEN EXISTS (SELECT 1 FROM inspections WHERE id = OLD.inspection_id AND status <> 'draft')
  OR NEW.inspection_id IS NOT OLD.inspection_id
BEGIN
  SELECT RAISE(ABORT, 'inspection_locked');
END;

CREATE TRIGGER photo_no_delete
BEFORE DELETE ON inspection_photos
BEGIN
  SELECT RAISE(ABORT, 'photo_no_delete');
END;
