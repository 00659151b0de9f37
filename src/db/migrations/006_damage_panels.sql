-- Aditiva: nenhuma conversão automática de regiões legadas.

ALTER TABLE inspection_damages ADD COLUMN body_panel_code text CHECK (
  body_panel_code IS NULL OR body_panel_code IN (
    'BumperFront', 'Hood', 'HeadlightLeft', 'HeadlightRight', 'FenderFrontLeft',
    'FenderFrontRight', 'DoorFrontLeft', 'DoorRearLeft', 'FenderRearLeft', 'MirrorLeft',
    'DoorFrontRight', 'DoorRearRight', 'FenderRearRight', 'MirrorRight', 'Windshield', 'Roof',
    'RearWindow', 'Trunk', 'BumperRear', 'TaillightLeft', 'TaillightRight', 'WheelFrontLeft',
    'WheelFrontRight', 'WheelRearLeft', 'WheelRearRight'
  )
);
ALTER TABLE inspection_damages ADD COLUMN severity text CHECK (
  severity IS NULL OR severity IN ('light', 'moderate', 'severe')
);
ALTER TABLE inspection_damages ADD COLUMN removed_at text;

ALTER TABLE estimate_items ADD COLUMN source_damage_id text
  REFERENCES inspection_damages (id) ON DELETE RESTRICT;

CREATE INDEX inspection_damages_panel_active ON inspection_damages (inspection_id, body_panel_code)
  WHERE removed_at IS NULL;
CREATE UNIQUE INDEX estimate_damage_once ON estimate_items (revision_id, source_damage_id)
  WHERE source_damage_id IS NOT NULL;

CREATE TRIGGER damage_no_physical_delete
BEFORE DELETE ON inspection_damages
BEGIN
  SELECT RAISE(ABORT, 'damage_no_physical_delete');
END;

CREATE TRIGGER damage_identity_guard
BEFORE UPDATE ON inspection_damages
WHEN NEW.id IS NOT OLD.id OR NEW.inspection_id IS NOT OLD.inspection_id
BEGIN
  SELECT RAISE(ABORT, 'damage_identity_immutable');
END;

-- A removed damage never changes again and cannot be brought back.
CREATE TRIGGER damage_removed_locked
BEFORE UPDATE ON inspection_damages
WHEN OLD.removed_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'damage_removed');
END;

CREATE TRIGGER damage_remove_photo_guard
BEFORE UPDATE OF removed_at ON inspection_damages
WHEN NEW.removed_at IS NOT NULL
  AND EXISTS (SELECT 1 FROM inspection_photos WHERE damage_id = OLD.id AND removed_at IS NULL)
BEGIN
  SELECT RAISE(ABORT, 'unlink_damage_photos_first');
END;

-- Runs before the composite reference is tested, so a damage of another inspection is
-- reported with the same code as a removed one.
CREATE TRIGGER photo_active_damage_insert
BEFORE INSERT ON inspection_photos
WHEN NEW.damage_id IS NOT NULL AND NOT EXISTS (
  SELECT 1 FROM inspection_damages
  WHERE id = NEW.damage_id AND inspection_id = NEW.inspection_id AND removed_at IS NULL
)
BEGIN
  SELECT RAISE(ABORT, 'damage_unavailable');
END;

CREATE TRIGGER photo_active_damage_update
BEFORE UPDATE OF damage_id ON inspection_photos
WHEN NEW.damage_id IS NOT NULL AND NOT EXISTS (
  SELECT 1 FROM inspection_damages
  WHERE id = NEW.damage_id AND inspection_id = NEW.inspection_id AND removed_at IS NULL
)
BEGIN
  SELECT RAISE(ABORT, 'damage_unavailable');
END;
