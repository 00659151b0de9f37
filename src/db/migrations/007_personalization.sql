-- Configuração ativa e rascunho separados; nenhuma alteração de dados históricos.

CREATE TABLE app_personalization (
  id integer PRIMARY KEY NOT NULL CHECK (id = 1) REFERENCES workshop (id) ON DELETE RESTRICT,
  installation_kind text NOT NULL DEFAULT 'existing'
    CHECK (installation_kind IN ('new', 'existing')),
  status text NOT NULL DEFAULT 'not_started'
    CHECK (status IN ('not_started', 'in_progress', 'deferred', 'completed')),
  step integer NOT NULL DEFAULT 0 CHECK (step BETWEEN 0 AND 5),
  settings text NOT NULL DEFAULT '{}' CHECK (json_valid(settings)),
  draft text CHECK (draft IS NULL OR json_valid(draft)),
  version integer NOT NULL DEFAULT 1 CHECK (version > 0),
  completed_at text,
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

INSERT INTO app_personalization (id) VALUES (1);

ALTER TABLE inspections ADD COLUMN checklist_template text
  CHECK (checklist_template IS NULL OR json_valid(checklist_template));

-- A template is set once, on an inspection without checklist rows, and never changes or
-- clears afterwards; writing the same template again is no change.
CREATE TRIGGER inspection_template_frozen
BEFORE UPDATE OF checklist_template ON inspections
WHEN NEW.checklist_template IS NOT OLD.checklist_template AND (
  OLD.checklist_template IS NOT NULL
  OR EXISTS (SELECT 1 FROM inspection_checklist WHERE inspection_id = OLD.id)
)
BEGIN
  SELECT RAISE(ABORT, 'inspection_template_frozen');
END;

-- A personalization save that read the version before the workshop identity or the set of
-- specialties changed must find it changed: every such row write raises it.
CREATE TRIGGER personalization_workshop_changed
AFTER UPDATE ON workshop
BEGIN
  UPDATE app_personalization SET version = version + 1 WHERE id = 1;
END;

CREATE TRIGGER personalization_specialty_added
AFTER INSERT ON workshop_specialties
BEGIN
  UPDATE app_personalization SET version = version + 1 WHERE id = 1;
END;

CREATE TRIGGER personalization_specialty_removed
AFTER DELETE ON workshop_specialties
BEGIN
  UPDATE app_personalization SET version = version + 1 WHERE id = 1;
END;
