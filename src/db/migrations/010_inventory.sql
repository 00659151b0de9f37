-- Inventory and purchasing: products, suppliers, purchases, the inventory event log and the
-- stock ledger. Stock is never stored: a balance is the sum of a product's movements.

CREATE TABLE inventory_products (
  id text PRIMARY KEY NOT NULL,
  sku text NOT NULL COLLATE NOCASE UNIQUE CHECK (length(trim(sku)) BETWEEN 1 AND 80),
  name text NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 200),
  unit text NOT NULL CHECK (unit IN ('unit', 'liter', 'kg', 'meter', 'm2')),
  minimum_milli integer NOT NULL DEFAULT 0 CHECK (minimum_milli BETWEEN 0 AND 1000000000),
  version integer NOT NULL DEFAULT 1 CHECK (version > 0),
  archived_at text,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE suppliers (
  id text PRIMARY KEY NOT NULL,
  name text NOT NULL CHECK (length(trim(name)) BETWEEN 1 AND 200),
  document text NOT NULL DEFAULT '',
  phone text NOT NULL DEFAULT '',
  email text NOT NULL DEFAULT '',
  address text NOT NULL DEFAULT '',
  notes text NOT NULL DEFAULT '',
  version integer NOT NULL DEFAULT 1 CHECK (version > 0),
  archived_at text,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE purchase_orders (
  id text PRIMARY KEY NOT NULL,
  number integer NOT NULL UNIQUE CHECK (number > 0),
  supplier_id text NOT NULL REFERENCES suppliers (id) ON DELETE RESTRICT,
  supplier_name text NOT NULL,
  status text NOT NULL DEFAULT 'draft'
    CHECK (status IN ('draft', 'ordered', 'partial', 'received', 'cancelled')),
  due_date text NOT NULL DEFAULT '',
  notes text NOT NULL DEFAULT '',
  version integer NOT NULL DEFAULT 1,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE purchase_items (
  id text PRIMARY KEY NOT NULL,
  purchase_id text NOT NULL REFERENCES purchase_orders (id) ON DELETE RESTRICT,
  product_id text NOT NULL REFERENCES inventory_products (id) ON DELETE RESTRICT,
  description text NOT NULL,
  unit text NOT NULL,
  quantity_milli integer NOT NULL CHECK (quantity_milli BETWEEN 1 AND 1000000000),
  unit_cost_cents integer NOT NULL CHECK (unit_cost_cents BETWEEN 0 AND 9000000000)
) STRICT;

CREATE TABLE inventory_events (
  sequence integer PRIMARY KEY AUTOINCREMENT,
  id text NOT NULL UNIQUE,
  request_id text NOT NULL UNIQUE,
  command text NOT NULL CHECK (json_valid(command)),
  entity_id text NOT NULL,
  action text NOT NULL,
  detail text NOT NULL CHECK (json_valid(detail)),
  employee_id text NOT NULL REFERENCES employees (id) ON DELETE RESTRICT,
  employee_name text NOT NULL,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE inventory_movements (
  id text PRIMARY KEY NOT NULL,
  product_id text NOT NULL REFERENCES inventory_products (id) ON DELETE RESTRICT,
  quantity_milli integer NOT NULL
    CHECK (quantity_milli <> 0 AND quantity_milli BETWEEN -1000000000 AND 1000000000),
  kind text NOT NULL CHECK (kind IN ('in', 'out', 'adjustment', 'return', 'purchase', 'reversal')),
  order_id text REFERENCES service_orders (id) ON DELETE RESTRICT,
  material_id text REFERENCES service_order_materials (id) ON DELETE RESTRICT,
  purchase_item_id text REFERENCES purchase_items (id) ON DELETE RESTRICT,
  reverses_id text UNIQUE REFERENCES inventory_movements (id) ON DELETE RESTRICT,
  event_id text NOT NULL
    REFERENCES inventory_events (id) ON DELETE RESTRICT DEFERRABLE INITIALLY DEFERRED,
  notes text NOT NULL CHECK (length(trim(notes)) BETWEEN 3 AND 2000),
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  CHECK ((kind = 'reversal') = (reverses_id IS NOT NULL)),
  CHECK (kind <> 'purchase' OR purchase_item_id IS NOT NULL),
  CHECK (purchase_item_id IS NULL OR kind IN ('purchase', 'reversal')),
  CHECK (kind NOT IN ('in', 'return', 'purchase') OR quantity_milli > 0),
  CHECK (kind <> 'out' OR quantity_milli < 0)
) STRICT;

CREATE INDEX purchase_items_order ON purchase_items(purchase_id);
CREATE INDEX inventory_movements_product ON inventory_movements(product_id, created_at);
CREATE INDEX inventory_movements_purchase ON inventory_movements(purchase_item_id);
CREATE INDEX inventory_movements_order ON inventory_movements(order_id, created_at);

CREATE TRIGGER inventory_no_negative
BEFORE INSERT ON inventory_movements
WHEN (SELECT coalesce(sum(m.quantity_milli), 0) FROM inventory_movements m
      WHERE m.product_id = NEW.product_id) + NEW.quantity_milli < 0
BEGIN
  SELECT RAISE(ABORT, 'inventory_negative_stock');
END;

CREATE TRIGGER inventory_stock_limit
BEFORE INSERT ON inventory_movements
WHEN (SELECT coalesce(sum(m.quantity_milli), 0) FROM inventory_movements m
      WHERE m.product_id = NEW.product_id) + NEW.quantity_milli > 9000000000000
BEGIN
  SELECT RAISE(ABORT, 'inventory_stock_limit');
END;

CREATE TRIGGER inventory_material_link
BEFORE INSERT ON inventory_movements
WHEN NEW.material_id IS NOT NULL
  AND (NEW.order_id IS NULL OR NOT EXISTS (
    SELECT 1 FROM service_order_materials sm JOIN inventory_products p ON p.id = NEW.product_id
    WHERE sm.id = NEW.material_id AND sm.order_id = NEW.order_id AND sm.unit = p.unit))
BEGIN
  SELECT RAISE(ABORT, 'inventory_material_unit_or_order');
END;

CREATE TRIGGER inventory_reversal
BEFORE INSERT ON inventory_movements
WHEN NEW.kind = 'reversal' AND NOT EXISTS (
    SELECT 1 FROM inventory_movements r
    WHERE r.id = NEW.reverses_id
      AND r.kind <> 'reversal'
      AND r.product_id = NEW.product_id
      AND r.quantity_milli = -NEW.quantity_milli
      AND r.purchase_item_id IS NEW.purchase_item_id
      AND r.order_id IS NEW.order_id
      AND r.material_id IS NEW.material_id)
BEGIN
  SELECT RAISE(ABORT, 'inventory_invalid_reversal');
END;

CREATE TRIGGER inventory_movement_update
BEFORE UPDATE ON inventory_movements
BEGIN
  SELECT RAISE(ABORT, 'inventory_history_immutable');
END;

CREATE TRIGGER inventory_movement_delete
BEFORE DELETE ON inventory_movements
BEGIN
  SELECT RAISE(ABORT, 'inventory_history_immutable');
END;

CREATE TRIGGER inventory_event_update
BEFORE UPDATE ON inventory_events
BEGIN
  SELECT RAISE(ABORT, 'inventory_history_immutable');
END;

CREATE TRIGGER inventory_event_delete
BEFORE DELETE ON inventory_events
BEGIN
  SELECT RAISE(ABORT, 'inventory_history_immutable');
END;

CREATE TRIGGER inventory_product_no_delete
BEFORE DELETE ON inventory_products
BEGIN
  SELECT RAISE(ABORT, 'inventory_product_archive_only');
END;

CREATE TRIGGER inventory_product_unit
BEFORE UPDATE OF unit ON inventory_products
WHEN NEW.unit IS NOT OLD.unit
BEGIN
  SELECT RAISE(ABORT, 'inventory_unit_frozen');
END;

CREATE TRIGGER supplier_no_delete
BEFORE DELETE ON suppliers
BEGIN
  SELECT RAISE(ABORT, 'supplier_archive_only');
END;

CREATE TRIGGER purchase_no_delete
BEFORE DELETE ON purchase_orders
BEGIN
  SELECT RAISE(ABORT, 'purchase_no_delete');
END;

CREATE TRIGGER purchase_item_update
BEFORE UPDATE ON purchase_items
WHEN EXISTS (
    SELECT 1 FROM purchase_orders po WHERE po.id = OLD.purchase_id AND po.status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'purchase_items_frozen');
END;

CREATE TRIGGER purchase_item_delete
BEFORE DELETE ON purchase_items
WHEN EXISTS (
    SELECT 1 FROM purchase_orders po WHERE po.id = OLD.purchase_id AND po.status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'purchase_items_frozen');
END;

CREATE TRIGGER purchase_item_insert
BEFORE INSERT ON purchase_items
WHEN EXISTS (
    SELECT 1 FROM purchase_orders po WHERE po.id = NEW.purchase_id AND po.status <> 'draft')
BEGIN
  SELECT RAISE(ABORT, 'purchase_items_frozen');
END;

CREATE TRIGGER purchase_receive_guard
BEFORE INSERT ON inventory_movements
WHEN NEW.kind = 'purchase' AND NOT EXISTS (
    SELECT 1 FROM purchase_items i JOIN purchase_orders po ON po.id = i.purchase_id
    WHERE i.id = NEW.purchase_item_id
      AND i.product_id = NEW.product_id
      AND po.status IN ('ordered', 'partial')
      AND (SELECT coalesce(sum(m.quantity_milli), 0) FROM inventory_movements m
           WHERE m.purchase_item_id = i.id) + NEW.quantity_milli <= i.quantity_milli)
BEGIN
  SELECT RAISE(ABORT, 'purchase_receipt_exceeds_remaining');
END;

CREATE TRIGGER purchase_transition
BEFORE UPDATE OF status ON purchase_orders
WHEN NEW.status IS NOT OLD.status AND NOT (
    (OLD.status = 'draft' AND NEW.status IN ('ordered', 'cancelled'))
    OR (OLD.status = 'ordered' AND NEW.status IN ('partial', 'received', 'cancelled'))
    OR (OLD.status = 'partial' AND NEW.status IN ('ordered', 'received', 'cancelled'))
    OR (OLD.status = 'received' AND NEW.status IN ('ordered', 'partial')))
BEGIN
  SELECT RAISE(ABORT, 'purchase_transition_invalid');
END;

CREATE TRIGGER purchase_frozen
BEFORE UPDATE ON purchase_orders
WHEN NEW.id IS NOT OLD.id
  OR NEW.number IS NOT OLD.number
  OR NEW.created_at IS NOT OLD.created_at
  OR (OLD.status <> 'draft' AND (
    NEW.supplier_id IS NOT OLD.supplier_id
    OR NEW.supplier_name IS NOT OLD.supplier_name
    OR NEW.due_date IS NOT OLD.due_date
    OR NEW.notes IS NOT OLD.notes))
  OR OLD.status = 'cancelled'
BEGIN
  SELECT RAISE(ABORT, 'purchase_frozen');
END;

CREATE TRIGGER purchase_complete_guard
BEFORE UPDATE OF status ON purchase_orders
WHEN NEW.status = 'received' AND (
    NOT EXISTS (SELECT 1 FROM purchase_items i WHERE i.purchase_id = OLD.id)
    OR EXISTS (
      SELECT 1 FROM purchase_items i
      WHERE i.purchase_id = OLD.id
        AND (SELECT coalesce(sum(m.quantity_milli), 0) FROM inventory_movements m
             WHERE m.purchase_item_id = i.id) < i.quantity_milli))
BEGIN
  SELECT RAISE(ABORT, 'purchase_not_fully_received');
END;

CREATE UNIQUE INDEX supplier_document ON suppliers(document) WHERE document <> '';
CREATE INDEX purchase_supplier_status ON purchase_orders(supplier_id, status);
CREATE INDEX purchase_item_product ON purchase_items(product_id);

-- A purchase's status is whatever its receipts say: fully received, partly received or not yet.
CREATE TRIGGER purchase_status_matches_receipts
BEFORE UPDATE OF status ON purchase_orders
WHEN NEW.status IN ('ordered', 'partial', 'received') AND (
    NOT EXISTS (SELECT 1 FROM purchase_items i WHERE i.purchase_id = OLD.id)
    OR NEW.status IS NOT (
      SELECT CASE
               WHEN sum(item.quantity_milli - item.received_milli) = 0 THEN 'received'
               WHEN sum(item.received_milli) > 0 THEN 'partial'
               ELSE 'ordered'
             END
      FROM (SELECT i.quantity_milli,
                   (SELECT coalesce(sum(m.quantity_milli), 0) FROM inventory_movements m
                    WHERE m.purchase_item_id = i.id) AS received_milli
            FROM purchase_items i
            WHERE i.purchase_id = OLD.id) AS item))
BEGIN
  SELECT RAISE(ABORT, 'purchase_status_receipt_mismatch');
END;
