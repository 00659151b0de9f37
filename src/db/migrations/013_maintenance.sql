-- Additive maintenance metadata and guards; never rewrite historical business rows.

CREATE TABLE app_maintenance (
  id integer PRIMARY KEY NOT NULL CHECK (id = 1),
  installation_id text NOT NULL DEFAULT '' CHECK (length(installation_id) IN (0, 36)),
  restore_token text CHECK (restore_token IS NULL OR length(restore_token) = 36)
) STRICT;

INSERT INTO app_maintenance (id) VALUES (1);

CREATE TRIGGER app_maintenance_no_delete
BEFORE DELETE ON app_maintenance
BEGIN
  SELECT RAISE(ABORT, 'maintenance_identity_required');
END;

CREATE INDEX inventory_movements_event ON inventory_movements(event_id);
CREATE INDEX inventory_events_entity ON inventory_events(entity_id, sequence);

CREATE TRIGGER finance_reversal_effective_date
BEFORE INSERT ON finance_entries
WHEN NEW.reverses_id IS NOT NULL
  AND NEW.entry_date < (SELECT r.entry_date FROM finance_entries r WHERE r.id = NEW.reverses_id)
BEGIN
  SELECT RAISE(ABORT, 'finance_reversal_date');
END;
