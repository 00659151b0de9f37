-- Arquivar nunca exclui registros nem altera seus vínculos.

ALTER TABLE customers ADD COLUMN archived_at text;
ALTER TABLE vehicles ADD COLUMN archived_at text;

CREATE INDEX customers_archived ON customers (archived_at);
CREATE INDEX vehicles_archived ON vehicles (archived_at);

CREATE TRIGGER customer_archive_guard
BEFORE UPDATE OF archived_at ON customers
WHEN NEW.archived_at IS NOT NULL
  AND EXISTS (SELECT 1 FROM vehicles WHERE customer_id = OLD.id AND archived_at IS NULL)
BEGIN
  SELECT RAISE(ABORT, 'customer_has_active_vehicles');
END;

CREATE TRIGGER vehicle_active_owner_insert
BEFORE INSERT ON vehicles
WHEN NEW.archived_at IS NULL
  AND EXISTS (SELECT 1 FROM customers WHERE id = NEW.customer_id AND archived_at IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'owner_is_archived');
END;

CREATE TRIGGER vehicle_active_owner_update
BEFORE UPDATE OF customer_id, archived_at ON vehicles
WHEN NEW.archived_at IS NULL
  AND EXISTS (SELECT 1 FROM customers WHERE id = NEW.customer_id AND archived_at IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'owner_is_archived');
END;

CREATE TRIGGER customer_edit_archived_guard
BEFORE UPDATE OF name, document, phone, email, address, notes ON customers
WHEN OLD.archived_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'record_is_archived');
END;

CREATE TRIGGER vehicle_edit_archived_guard
BEFORE UPDATE OF customer_id, plate, brand, model, year, color, notes ON vehicles
WHEN OLD.archived_at IS NOT NULL
BEGIN
  SELECT RAISE(ABORT, 'record_is_archived');
END;
