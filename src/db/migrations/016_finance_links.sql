-- Relações comerciais e metadados; nenhum saldo paralelo ou backfill histórico.

CREATE TABLE finance_order_links (
  title_id text PRIMARY KEY NOT NULL REFERENCES finance_titles (id) ON DELETE RESTRICT,
  order_id text NOT NULL REFERENCES service_orders (id) ON DELETE RESTRICT,
  revision_id text REFERENCES estimate_revisions (id) ON DELETE RESTRICT,
  commercial_snapshot text NOT NULL CHECK (CASE WHEN json_valid(commercial_snapshot) THEN
      json_type(commercial_snapshot, '$.amount_cents') = 'integer'
      AND json_extract(commercial_snapshot, '$.amount_cents') BETWEEN 1 AND 9000000000000
    ELSE 0 END),
  event_id text NOT NULL UNIQUE REFERENCES finance_events (id) DEFERRABLE INITIALLY DEFERRED,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE finance_payment_details (
  entry_id text PRIMARY KEY NOT NULL REFERENCES finance_entries (id) ON DELETE RESTRICT,
  occurred_at text NOT NULL CHECK (length(occurred_at) BETWEEN 20 AND 25),
  method text NOT NULL CHECK (method IN (
    'cash', 'pix', 'debit_card', 'credit_card', 'bank_transfer', 'check', 'other')),
  reference text NOT NULL DEFAULT '' CHECK (length(reference) <= 160)
) STRICT;

CREATE INDEX finance_order_links_order ON finance_order_links(order_id);

-- Snapshots of new rows are read only once they are valid JSON; an unreadable one matches
-- nothing, so the row is refused with the trigger's code rather than a JSON error.
CREATE TRIGGER finance_order_link_guard
BEFORE INSERT ON finance_order_links
WHEN NOT EXISTS (
    SELECT 1
    FROM service_orders o, finance_titles t,
      (SELECT CASE WHEN json_valid(NEW.commercial_snapshot)
                   THEN NEW.commercial_snapshot END AS snapshot) AS commercial
    WHERE o.id = NEW.order_id
      AND t.id = NEW.title_id
      AND o.status <> 'cancelled'
      AND t.direction = 'receivable'
      AND t.party_kind = 'customer'
      AND t.customer_id = o.customer_id
      AND t.cancelled_at IS NULL
      AND t.amount_cents = json_extract(commercial.snapshot, '$.amount_cents')
      AND json_extract(commercial.snapshot, '$.order_id') = o.id
      AND ((o.source_revision_id IS NOT NULL
          AND o.source_revision_id = NEW.revision_id
          AND t.source_kind = 'estimate'
          AND t.source_id = json_extract(o.source_snapshot, '$.estimate_id')
          AND json_extract(t.source_snapshot, '$.revision_id') = NEW.revision_id
          AND t.amount_cents = json_extract(o.source_snapshot, '$.snapshot.totals.total'))
        OR (o.source_revision_id IS NULL
          AND NEW.revision_id IS NULL
          AND o.status <> 'draft'
          AND t.source_kind = 'manual'
          AND json_type(commercial.snapshot, '$.authorization') = 'object'
          AND length(trim(json_extract(commercial.snapshot, '$.authorization.representative')))
            BETWEEN 2 AND 120)))
  OR EXISTS (
    SELECT 1 FROM finance_order_links l JOIN finance_titles lt ON lt.id = l.title_id
    WHERE l.order_id = NEW.order_id AND lt.cancelled_at IS NULL)
BEGIN
  SELECT RAISE(ABORT, 'finance_order_link_incompatible_or_duplicate');
END;

CREATE TRIGGER finance_order_link_update
BEFORE UPDATE ON finance_order_links
BEGIN
  SELECT RAISE(ABORT, 'finance_order_link_immutable');
END;

CREATE TRIGGER finance_order_link_delete
BEFORE DELETE ON finance_order_links
BEGIN
  SELECT RAISE(ABORT, 'finance_order_link_immutable');
END;

-- The approved total is what the revision's snapshot says at "$.totals.total"; a title naming no
-- approved revision has no total to match and is refused.
CREATE TRIGGER finance_approved_amount_insert
BEFORE INSERT ON finance_titles
WHEN NEW.source_kind = 'estimate' AND NEW.amount_cents IS NOT (
    SELECT json_extract(r.snapshot, '$.totals.total') FROM estimate_revisions r
    WHERE r.id = json_extract(CASE WHEN json_valid(NEW.source_snapshot)
                                   THEN NEW.source_snapshot END, '$.revision_id')
      AND r.estimate_id = NEW.source_id
      AND r.status = 'approved')
BEGIN
  SELECT RAISE(ABORT, 'finance_commercial_authorization_required');
END;

CREATE TRIGGER finance_commercial_amount_update
BEFORE UPDATE OF amount_cents ON finance_titles
WHEN NEW.amount_cents IS NOT OLD.amount_cents AND (
    (OLD.source_kind = 'estimate' AND NEW.amount_cents IS NOT (
      SELECT json_extract(r.snapshot, '$.totals.total') FROM estimate_revisions r
      WHERE r.id = json_extract(OLD.source_snapshot, '$.revision_id')
        AND r.estimate_id = OLD.source_id
        AND r.status = 'approved'))
    OR EXISTS (
      SELECT 1 FROM finance_order_links l
      WHERE l.title_id = OLD.id
        AND json_extract(l.commercial_snapshot, '$.amount_cents') IS NOT NEW.amount_cents))
BEGIN
  SELECT RAISE(ABORT, 'finance_commercial_authorization_required');
END;

-- Instants are compared with their offsets applied; the date must be the entry's date as entered.
CREATE TRIGGER finance_payment_details_guard
BEFORE INSERT ON finance_payment_details
WHEN julianday(NEW.occurred_at) IS NULL
  OR NOT EXISTS (
    SELECT 1 FROM finance_entries e
    WHERE e.id = NEW.entry_id
      AND e.kind IN ('payment', 'payment_reversal')
      AND e.entry_date = substr(NEW.occurred_at, 1, 10))
  OR EXISTS (
    SELECT 1 FROM finance_entries e
    JOIN finance_payment_details paid ON paid.entry_id = e.reverses_id
    WHERE e.id = NEW.entry_id
      AND e.kind = 'payment_reversal'
      AND julianday(NEW.occurred_at) < julianday(paid.occurred_at))
BEGIN
  SELECT RAISE(ABORT, 'finance_payment_details_invalid');
END;

CREATE TRIGGER finance_payment_details_update
BEFORE UPDATE ON finance_payment_details
BEGIN
  SELECT RAISE(ABORT, 'finance_payment_details_immutable');
END;

CREATE TRIGGER finance_payment_details_delete
BEFORE DELETE ON finance_payment_details
BEGIN
  SELECT RAISE(ABORT, 'finance_payment_details_immutable');
END;
