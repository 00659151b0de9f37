-- Reservas não são movimentos físicos. As duas trilhas se ligam de forma atômica por
-- referências diferidas e pela validação recíproca dos movimentos de consumo.

CREATE TABLE inventory_reservations (
  id text PRIMARY KEY NOT NULL,
  product_id text NOT NULL REFERENCES inventory_products (id) ON DELETE RESTRICT,
  order_id text NOT NULL REFERENCES service_orders (id) ON DELETE RESTRICT,
  material_id text REFERENCES service_order_materials (id) ON DELETE RESTRICT,
  initial_entry_id text NOT NULL UNIQUE
    REFERENCES inventory_reservation_entries (id) DEFERRABLE INITIALLY DEFERRED,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE inventory_reservation_entries (
  id text PRIMARY KEY NOT NULL,
  reservation_id text NOT NULL REFERENCES inventory_reservations (id) ON DELETE RESTRICT,
  kind text NOT NULL CHECK (kind IN (
    'reserve', 'release', 'consume', 'reverse_reserve', 'reverse_available')),
  quantity_milli integer NOT NULL CHECK (quantity_milli BETWEEN 1 AND 1000000000),
  delta_milli integer GENERATED ALWAYS AS (
    CASE WHEN kind IN ('reserve', 'reverse_reserve') THEN quantity_milli
         WHEN kind IN ('release', 'consume') THEN -quantity_milli
         ELSE 0 END) STORED,
  movement_id text UNIQUE REFERENCES inventory_movements (id) DEFERRABLE INITIALLY DEFERRED,
  event_id text NOT NULL UNIQUE REFERENCES inventory_events (id) DEFERRABLE INITIALLY DEFERRED,
  notes text NOT NULL CHECK (length(trim(notes)) BETWEEN 3 AND 2000),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  CHECK ((movement_id IS NOT NULL) = (kind IN ('consume', 'reverse_reserve', 'reverse_available')))
) STRICT;

ALTER TABLE inventory_movements ADD COLUMN reservation_entry_id text
  REFERENCES inventory_reservation_entries (id) DEFERRABLE INITIALLY DEFERRED;

CREATE UNIQUE INDEX inventory_movement_reservation_entry
  ON inventory_movements(reservation_entry_id);
CREATE INDEX inventory_reservations_order ON inventory_reservations(order_id);
CREATE INDEX inventory_reservations_product ON inventory_reservations(product_id);
CREATE INDEX inventory_reservation_entries_root ON inventory_reservation_entries(reservation_id);

-- Grouping by every column of the reservation (all fixed by its id) lets a filter on the order
-- or the product reach the indexes instead of summing every reservation.
CREATE VIEW inventory_reservation_balances AS
SELECT r.id, r.product_id, r.order_id, r.material_id, r.initial_entry_id, r.created_at,
       coalesce(sum(e.delta_milli), 0) AS remaining_milli,
       count(e.id) AS version,
       coalesce(sum(CASE WHEN e.kind = 'reserve' THEN e.quantity_milli END), 0) AS original_milli
FROM inventory_reservations r
LEFT JOIN inventory_reservation_entries e ON e.reservation_id = r.id
GROUP BY r.id, r.product_id, r.order_id, r.material_id, r.initial_entry_id, r.created_at;

-- What a product's reservations hold is the sum of all their entries' deltas, which equals the
-- sum of their remaining quantities; summing the entries directly keeps it to one product.
CREATE VIEW inventory_product_balances AS
SELECT p.id,
       (SELECT coalesce(sum(m.quantity_milli), 0) FROM inventory_movements m
        WHERE m.product_id = p.id) AS balance_milli,
       (SELECT coalesce(sum(e.delta_milli), 0)
        FROM inventory_reservations r
        JOIN inventory_reservation_entries e ON e.reservation_id = r.id
        WHERE r.product_id = p.id) AS reserved_milli
FROM inventory_products p;

CREATE TRIGGER reservation_origin
BEFORE INSERT ON inventory_reservations
WHEN NOT EXISTS (
    SELECT 1 FROM inventory_products p WHERE p.id = NEW.product_id AND p.archived_at IS NULL)
  OR NOT EXISTS (
    SELECT 1 FROM service_orders o
    WHERE o.id = NEW.order_id AND o.status IN ('open', 'in_progress', 'waiting_parts'))
  OR (NEW.material_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM service_order_materials sm JOIN inventory_products p ON p.id = NEW.product_id
    WHERE sm.id = NEW.material_id AND sm.order_id = NEW.order_id AND sm.unit = p.unit))
BEGIN
  SELECT RAISE(ABORT, 'reservation_invalid_origin');
END;

CREATE TRIGGER reservation_entry_guard
BEFORE INSERT ON inventory_reservation_entries
WHEN (NEW.kind = 'reserve' AND NOT EXISTS (
    SELECT 1 FROM inventory_reservations r
    WHERE r.id = NEW.reservation_id AND r.initial_entry_id = NEW.id))
  OR (NEW.kind <> 'reserve' AND NOT EXISTS (
    SELECT 1 FROM inventory_reservation_entries e
    WHERE e.reservation_id = NEW.reservation_id AND e.kind = 'reserve'))
  OR (NEW.kind IN ('reserve', 'consume', 'reverse_reserve') AND NOT EXISTS (
    SELECT 1 FROM inventory_reservations r JOIN service_orders o ON o.id = r.order_id
    WHERE r.id = NEW.reservation_id AND o.status IN ('open', 'in_progress', 'waiting_parts')))
  OR (NEW.kind = 'reverse_available' AND EXISTS (
    SELECT 1 FROM inventory_reservations r JOIN service_orders o ON o.id = r.order_id
    WHERE r.id = NEW.reservation_id AND o.status IN ('open', 'in_progress', 'waiting_parts')))
  OR (NEW.kind IN ('reserve', 'consume') AND EXISTS (
    SELECT 1 FROM inventory_reservations r JOIN inventory_products p ON p.id = r.product_id
    WHERE r.id = NEW.reservation_id AND p.archived_at IS NOT NULL))
  OR (SELECT coalesce(sum(e.delta_milli), 0) FROM inventory_reservation_entries e
      WHERE e.reservation_id = NEW.reservation_id) + NEW.delta_milli < 0
BEGIN
  SELECT RAISE(ABORT, 'reservation_invalid_balance_or_state');
END;

CREATE TRIGGER reservation_available
BEFORE INSERT ON inventory_reservation_entries
WHEN NEW.delta_milli > 0 AND EXISTS (
    SELECT 1 FROM inventory_reservations r JOIN inventory_product_balances b ON b.id = r.product_id
    WHERE r.id = NEW.reservation_id
      AND b.balance_milli - b.reserved_milli
        + CASE WHEN NEW.kind = 'reverse_reserve' THEN NEW.quantity_milli ELSE 0 END
        < NEW.delta_milli)
BEGIN
  SELECT RAISE(ABORT, 'reservation_insufficient_available');
END;

CREATE TRIGGER inventory_preserve_reserved
BEFORE INSERT ON inventory_movements
WHEN EXISTS (
    SELECT 1 FROM inventory_product_balances b
    WHERE b.id = NEW.product_id AND b.balance_milli + NEW.quantity_milli < b.reserved_milli)
BEGIN
  SELECT RAISE(ABORT, 'reservation_insufficient_available');
END;

-- An entry written after its movement must match the movement that already names it.
CREATE TRIGGER reservation_entry_movement
AFTER INSERT ON inventory_reservation_entries
WHEN NEW.movement_id IS NOT NULL
  AND EXISTS (SELECT 1 FROM inventory_movements m WHERE m.id = NEW.movement_id)
  AND NOT EXISTS (
    SELECT 1 FROM inventory_movements m JOIN inventory_reservations r ON r.id = NEW.reservation_id
    WHERE m.id = NEW.movement_id
      AND m.reservation_entry_id = NEW.id
      AND m.event_id = NEW.event_id
      AND m.product_id = r.product_id
      AND m.order_id = r.order_id
      AND m.material_id IS r.material_id
      AND ((NEW.kind = 'consume' AND m.kind = 'out' AND m.quantity_milli = -NEW.quantity_milli)
        OR (NEW.kind IN ('reverse_reserve', 'reverse_available') AND m.kind = 'reversal'
          AND m.quantity_milli = NEW.quantity_milli
          AND EXISTS (
            SELECT 1 FROM inventory_reservation_entries c
            WHERE c.reservation_id = NEW.reservation_id AND c.kind = 'consume'
              AND c.movement_id = m.reverses_id))))
BEGIN
  SELECT RAISE(ABORT, 'reservation_movement_mismatch');
END;

CREATE TRIGGER inventory_reservation_movement
AFTER INSERT ON inventory_movements
WHEN (NEW.reservation_entry_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM inventory_reservation_entries e
    JOIN inventory_reservations r ON r.id = e.reservation_id
    WHERE e.id = NEW.reservation_entry_id
      AND e.movement_id = NEW.id
      AND e.event_id = NEW.event_id
      AND r.product_id = NEW.product_id
      AND r.order_id = NEW.order_id
      AND r.material_id IS NEW.material_id
      AND ((e.kind = 'consume' AND NEW.kind = 'out' AND NEW.quantity_milli = -e.quantity_milli)
        OR (e.kind IN ('reverse_reserve', 'reverse_available') AND NEW.kind = 'reversal'
          AND NEW.quantity_milli = e.quantity_milli
          AND EXISTS (
            SELECT 1 FROM inventory_reservation_entries c
            WHERE c.reservation_id = e.reservation_id AND c.kind = 'consume'
              AND c.movement_id = NEW.reverses_id)))))
  OR (NEW.reservation_entry_id IS NULL AND EXISTS (
    SELECT 1 FROM inventory_reservation_entries e WHERE e.movement_id = NEW.id))
  OR (NEW.reservation_entry_id IS NULL AND NEW.reverses_id IS NOT NULL AND EXISTS (
    SELECT 1 FROM inventory_movements o
    WHERE o.id = NEW.reverses_id AND o.reservation_entry_id IS NOT NULL))
BEGIN
  SELECT RAISE(ABORT, 'reservation_movement_mismatch');
END;

CREATE TRIGGER reservation_terminal_order
BEFORE UPDATE OF status ON service_orders
WHEN NEW.status IN ('completed', 'delivered', 'cancelled') AND EXISTS (
    SELECT 1 FROM inventory_reservations r
    WHERE r.order_id = OLD.id
      AND (SELECT coalesce(sum(e.delta_milli), 0) FROM inventory_reservation_entries e
           WHERE e.reservation_id = r.id) > 0)
BEGIN
  SELECT RAISE(ABORT, 'reservation_release_before_closing');
END;

-- A material belongs to one order for good, so the order index finds its reservations.
CREATE TRIGGER reservation_material_identity
BEFORE UPDATE OF unit ON service_order_materials
WHEN NEW.unit IS NOT OLD.unit AND EXISTS (
    SELECT 1 FROM inventory_reservations r
    WHERE r.order_id = OLD.order_id AND r.material_id = OLD.id)
BEGIN
  SELECT RAISE(ABORT, 'reservation_material_unit_frozen');
END;

CREATE TRIGGER reservation_update
BEFORE UPDATE ON inventory_reservations
BEGIN
  SELECT RAISE(ABORT, 'reservation_history_immutable');
END;

CREATE TRIGGER reservation_delete
BEFORE DELETE ON inventory_reservations
BEGIN
  SELECT RAISE(ABORT, 'reservation_history_immutable');
END;

CREATE TRIGGER reservation_entry_update
BEFORE UPDATE ON inventory_reservation_entries
BEGIN
  SELECT RAISE(ABORT, 'reservation_history_immutable');
END;

CREATE TRIGGER reservation_entry_delete
BEFORE DELETE ON inventory_reservation_entries
BEGIN
  SELECT RAISE(ABORT, 'reservation_history_immutable');
END;
