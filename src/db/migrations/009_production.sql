-- Extensão aditiva; nenhuma reclassificação de tarefas ou escrita histórica.

CREATE TABLE service_order_task_production (
  task_id text PRIMARY KEY NOT NULL REFERENCES service_order_tasks (id) ON DELETE RESTRICT,
  stage_code text CHECK (stage_code IS NULL OR stage_code IN (
    'reception', 'diagnosis', 'disassembly', 'execution', 'preparation',
    'painting', 'drying', 'assembly', 'testing', 'inspection')),
  block_reason text CHECK (block_reason IS NULL OR block_reason IN ('parts', 'technical', 'other')),
  block_notes text,
  blocked_at text,
  blocked_by text REFERENCES employees (id) ON DELETE RESTRICT,
  blocked_name text,
  blocked_material_id text REFERENCES service_order_materials (id) ON DELETE RESTRICT,
  updated_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  CHECK (
    (block_reason IS NULL AND block_notes IS NULL AND blocked_at IS NULL
      AND blocked_by IS NULL AND blocked_name IS NULL AND blocked_material_id IS NULL)
    OR (block_reason IS NOT NULL AND block_notes IS NOT NULL AND blocked_at IS NOT NULL
      AND blocked_by IS NOT NULL AND blocked_name IS NOT NULL
      AND length(trim(block_notes)) BETWEEN 3 AND 2000)
  )
) STRICT;

CREATE INDEX production_task_stage ON service_order_task_production(stage_code, block_reason);

CREATE TRIGGER production_insert_guard
BEFORE INSERT ON service_order_task_production
WHEN EXISTS (
    SELECT 1 FROM service_order_tasks t JOIN service_orders o ON o.id = t.order_id
    WHERE t.id = NEW.task_id
      AND (t.status IN ('completed', 'cancelled')
        OR o.status IN ('completed', 'delivered', 'cancelled')))
  OR (NEW.blocked_material_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM service_order_materials m JOIN service_order_tasks t ON t.order_id = m.order_id
    WHERE m.id = NEW.blocked_material_id AND t.id = NEW.task_id))
  OR (NEW.block_reason IS NOT NULL AND EXISTS (
    SELECT 1 FROM service_order_tasks t WHERE t.id = NEW.task_id AND t.status = 'in_progress'))
BEGIN
  SELECT RAISE(ABORT, 'production_invalid_or_closed');
END;

CREATE TRIGGER production_update_guard
BEFORE UPDATE ON service_order_task_production
WHEN NEW.task_id IS NOT OLD.task_id
  OR EXISTS (
    SELECT 1 FROM service_order_tasks t JOIN service_orders o ON o.id = t.order_id
    WHERE t.id = OLD.task_id
      AND (t.status IN ('completed', 'cancelled')
        OR o.status IN ('completed', 'delivered', 'cancelled')))
  OR (NEW.blocked_material_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM service_order_materials m JOIN service_order_tasks t ON t.order_id = m.order_id
    WHERE m.id = NEW.blocked_material_id AND t.id = NEW.task_id))
  OR (NEW.block_reason IS NOT NULL AND EXISTS (
    SELECT 1 FROM service_order_tasks t WHERE t.id = NEW.task_id AND t.status = 'in_progress'))
BEGIN
  SELECT RAISE(ABORT, 'production_invalid_or_closed');
END;

CREATE TRIGGER production_no_delete
BEFORE DELETE ON service_order_task_production
BEGIN
  SELECT RAISE(ABORT, 'production_no_delete');
END;

CREATE TRIGGER production_task_blocked
BEFORE UPDATE OF status ON service_order_tasks
WHEN NEW.status IN ('in_progress', 'completed', 'cancelled')
  AND EXISTS (
    SELECT 1 FROM service_order_task_production p
    WHERE p.task_id = OLD.id AND p.block_reason IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'production_task_blocked');
END;

CREATE TRIGGER production_cancel_blocked
BEFORE UPDATE OF status ON service_orders
WHEN NEW.status = 'cancelled'
  AND EXISTS (
    SELECT 1 FROM service_order_tasks t JOIN service_order_task_production p ON p.task_id = t.id
    WHERE t.order_id = OLD.id AND p.block_reason IS NOT NULL)
BEGIN
  SELECT RAISE(ABORT, 'production_clear_blocks_before_cancel');
END;
