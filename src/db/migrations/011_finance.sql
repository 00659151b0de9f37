-- Finance: accounts, receivable and payable titles, the event log, transfers and the entry
-- ledger. Balances and settled amounts are never stored: they are sums of entries.

CREATE TABLE finance_accounts (
  id text PRIMARY KEY NOT NULL,
  name text NOT NULL COLLATE NOCASE UNIQUE CHECK (length(trim(name)) BETWEEN 1 AND 120),
  kind text NOT NULL CHECK (kind IN ('cash', 'bank')),
  allow_negative integer NOT NULL DEFAULT 0 CHECK (allow_negative IN (0, 1)),
  version integer NOT NULL DEFAULT 1 CHECK (version > 0),
  archived_at text,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now'))
) STRICT;

CREATE TABLE finance_titles (
  id text PRIMARY KEY NOT NULL,
  number integer NOT NULL UNIQUE CHECK (number > 0),
  direction text NOT NULL CHECK (direction IN ('receivable', 'payable')),
  category text NOT NULL DEFAULT 'Geral' CHECK (length(trim(category)) BETWEEN 1 AND 80),
  description text NOT NULL CHECK (length(trim(description)) BETWEEN 1 AND 200),
  amount_cents integer NOT NULL CHECK (amount_cents BETWEEN 1 AND 9000000000000),
  due_date text NOT NULL CHECK (length(due_date) = 10),
  party_kind text NOT NULL CHECK (party_kind IN ('customer', 'supplier', 'other')),
  customer_id text REFERENCES customers (id) ON DELETE RESTRICT,
  supplier_id text REFERENCES suppliers (id) ON DELETE RESTRICT,
  party_name text NOT NULL CHECK (length(trim(party_name)) BETWEEN 1 AND 200),
  source_kind text NOT NULL DEFAULT 'manual'
    CHECK (source_kind IN ('manual', 'estimate', 'purchase_receipt')),
  source_id text,
  source_snapshot text CHECK (source_snapshot IS NULL OR json_valid(source_snapshot)),
  notes text NOT NULL DEFAULT '' CHECK (length(notes) <= 2000),
  version integer NOT NULL DEFAULT 1 CHECK (version > 0),
  cancelled_at text,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  CHECK (
    (party_kind = 'customer' AND customer_id IS NOT NULL AND supplier_id IS NULL)
    OR (party_kind = 'supplier' AND supplier_id IS NOT NULL AND customer_id IS NULL)
    OR (party_kind = 'other' AND customer_id IS NULL AND supplier_id IS NULL)
  ),
  CHECK (
    (source_kind = 'manual' AND source_id IS NULL AND source_snapshot IS NULL)
    OR (source_kind IN ('estimate', 'purchase_receipt')
      AND source_id IS NOT NULL AND source_snapshot IS NOT NULL)
  )
) STRICT;

CREATE TABLE finance_events (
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

-- A transfer names its two entries before they exist: those references are checked at commit.
CREATE TABLE finance_transfers (
  id text PRIMARY KEY NOT NULL,
  from_account_id text NOT NULL REFERENCES finance_accounts (id) ON DELETE RESTRICT,
  to_account_id text NOT NULL REFERENCES finance_accounts (id) ON DELETE RESTRICT,
  amount_cents integer NOT NULL CHECK (amount_cents BETWEEN 1 AND 9000000000000),
  debit_entry_id text NOT NULL UNIQUE
    REFERENCES finance_entries (id) DEFERRABLE INITIALLY DEFERRED,
  credit_entry_id text NOT NULL UNIQUE
    REFERENCES finance_entries (id) DEFERRABLE INITIALLY DEFERRED,
  reverses_id text UNIQUE REFERENCES finance_transfers (id) ON DELETE RESTRICT,
  event_id text NOT NULL REFERENCES finance_events (id) DEFERRABLE INITIALLY DEFERRED,
  CHECK (from_account_id <> to_account_id),
  CHECK (debit_entry_id <> credit_entry_id)
) STRICT;

CREATE TABLE finance_entries (
  id text PRIMARY KEY NOT NULL,
  account_id text NOT NULL REFERENCES finance_accounts (id) ON DELETE RESTRICT,
  title_id text REFERENCES finance_titles (id) ON DELETE RESTRICT,
  kind text NOT NULL CHECK (kind IN (
    'opening', 'adjustment', 'payment', 'payment_reversal', 'transfer', 'transfer_reversal')),
  signed_cents integer NOT NULL
    CHECK (signed_cents <> 0 AND signed_cents BETWEEN -9000000000000 AND 9000000000000),
  amount_cents integer,
  entry_date text NOT NULL CHECK (length(entry_date) = 10),
  notes text NOT NULL CHECK (length(trim(notes)) BETWEEN 3 AND 2000),
  reverses_id text REFERENCES finance_entries (id) ON DELETE RESTRICT,
  transfer_id text REFERENCES finance_transfers (id) ON DELETE RESTRICT,
  event_id text NOT NULL
    REFERENCES finance_events (id) ON DELETE RESTRICT DEFERRABLE INITIALLY DEFERRED,
  created_at text NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')),
  CHECK (CASE WHEN kind IN ('payment', 'payment_reversal')
              THEN title_id IS NOT NULL AND amount_cents IS NOT NULL AND amount_cents <> 0
              ELSE title_id IS NULL AND amount_cents IS NULL END),
  CHECK ((transfer_id IS NOT NULL) = (kind IN ('transfer', 'transfer_reversal'))),
  CHECK ((reverses_id IS NOT NULL) = (kind IN ('payment_reversal', 'transfer_reversal'))),
  CHECK (kind <> 'payment' OR amount_cents > 0),
  CHECK (kind <> 'payment_reversal' OR amount_cents < 0)
) STRICT;

CREATE UNIQUE INDEX finance_unique_active_origin ON finance_titles(source_kind, source_id)
  WHERE source_kind <> 'manual' AND cancelled_at IS NULL;
CREATE INDEX finance_titles_due ON finance_titles(direction, due_date, cancelled_at);
CREATE INDEX finance_entries_account ON finance_entries(account_id, entry_date);
CREATE INDEX finance_entries_title ON finance_entries(title_id, entry_date);
CREATE INDEX finance_entries_reverse ON finance_entries(reverses_id);
CREATE UNIQUE INDEX finance_opening_once ON finance_entries(account_id) WHERE kind = 'opening';
CREATE UNIQUE INDEX finance_transfer_account_once ON finance_entries(transfer_id, account_id)
  WHERE transfer_id IS NOT NULL;
CREATE UNIQUE INDEX finance_transfer_reverse_once ON finance_entries(reverses_id)
  WHERE kind = 'transfer_reversal';

CREATE TRIGGER finance_balance_guard
BEFORE INSERT ON finance_entries
WHEN NOT EXISTS (
    SELECT 1 FROM finance_accounts a WHERE a.id = NEW.account_id AND a.archived_at IS NULL)
  OR EXISTS (
    SELECT 1 FROM finance_accounts a,
      (SELECT coalesce(sum(e.signed_cents), 0) AS cents FROM finance_entries e
       WHERE e.account_id = NEW.account_id) AS balance
    WHERE a.id = NEW.account_id
      AND ((a.allow_negative = 0 AND balance.cents + NEW.signed_cents < 0)
        OR abs(balance.cents + NEW.signed_cents) > 9000000000000))
BEGIN
  SELECT RAISE(ABORT, 'finance_account_balance_or_archived');
END;

CREATE TRIGGER finance_payment_guard
BEFORE INSERT ON finance_entries
WHEN NEW.title_id IS NOT NULL AND (
    NOT EXISTS (
      SELECT 1 FROM finance_titles t WHERE t.id = NEW.title_id AND t.cancelled_at IS NULL)
    OR EXISTS (
      SELECT 1 FROM finance_titles t,
        (SELECT coalesce(sum(e.amount_cents), 0) AS cents FROM finance_entries e
         WHERE e.title_id = NEW.title_id) AS settled
      WHERE t.id = NEW.title_id
        AND (settled.cents + NEW.amount_cents < 0
          OR settled.cents + NEW.amount_cents > t.amount_cents
          OR (t.direction = 'receivable' AND NEW.signed_cents IS NOT NEW.amount_cents)
          OR (t.direction = 'payable' AND NEW.signed_cents IS NOT -NEW.amount_cents))))
BEGIN
  SELECT RAISE(ABORT, 'finance_payment_exceeds_title_or_direction');
END;

CREATE TRIGGER finance_payment_reversal
BEFORE INSERT ON finance_entries
WHEN NEW.kind = 'payment_reversal' AND NOT EXISTS (
    SELECT 1 FROM finance_entries p
    WHERE p.id = NEW.reverses_id
      AND p.kind = 'payment'
      AND p.title_id = NEW.title_id
      AND p.account_id = NEW.account_id
      AND -NEW.amount_cents <= p.amount_cents
        + (SELECT coalesce(sum(r.amount_cents), 0) FROM finance_entries r
           WHERE r.reverses_id = p.id))
BEGIN
  SELECT RAISE(ABORT, 'finance_reversal_exceeds_original');
END;

CREATE TRIGGER finance_transfer_guard
BEFORE INSERT ON finance_entries
WHEN NEW.transfer_id IS NOT NULL AND NOT EXISTS (
    SELECT 1 FROM finance_transfers t
    WHERE t.id = NEW.transfer_id
      AND ((NEW.id = t.debit_entry_id AND NEW.account_id = t.from_account_id
            AND NEW.signed_cents = -t.amount_cents)
        OR (NEW.id = t.credit_entry_id AND NEW.account_id = t.to_account_id
            AND NEW.signed_cents = t.amount_cents))
      AND NEW.kind = CASE WHEN t.reverses_id IS NULL THEN 'transfer' ELSE 'transfer_reversal' END)
BEGIN
  SELECT RAISE(ABORT, 'finance_transfer_invalid_pair');
END;

CREATE TRIGGER finance_transfer_reverse_guard
BEFORE INSERT ON finance_entries
WHEN NEW.kind = 'transfer_reversal' AND NOT EXISTS (
    SELECT 1 FROM finance_entries o
    WHERE o.id = NEW.reverses_id
      AND o.kind = 'transfer'
      AND o.account_id = NEW.account_id
      AND o.signed_cents = -NEW.signed_cents
      AND o.transfer_id = (SELECT t.reverses_id FROM finance_transfers t
                           WHERE t.id = NEW.transfer_id))
BEGIN
  SELECT RAISE(ABORT, 'finance_transfer_reverse_invalid');
END;

CREATE TRIGGER finance_title_update
BEFORE UPDATE ON finance_titles
WHEN OLD.cancelled_at IS NOT NULL
  OR NEW.id IS NOT OLD.id
  OR NEW.number IS NOT OLD.number
  OR NEW.created_at IS NOT OLD.created_at
  OR NEW.direction IS NOT OLD.direction
  OR NEW.party_kind IS NOT OLD.party_kind
  OR NEW.party_name IS NOT OLD.party_name
  OR NEW.source_kind IS NOT OLD.source_kind
  OR NEW.customer_id IS NOT OLD.customer_id
  OR NEW.supplier_id IS NOT OLD.supplier_id
  OR NEW.source_id IS NOT OLD.source_id
  OR NEW.source_snapshot IS NOT OLD.source_snapshot
  OR EXISTS (
    SELECT 1 FROM (SELECT coalesce(sum(e.amount_cents), 0) AS cents FROM finance_entries e
                   WHERE e.title_id = OLD.id) AS settled
    WHERE NEW.amount_cents < settled.cents
      OR (NEW.cancelled_at IS NOT NULL AND settled.cents <> 0))
BEGIN
  SELECT RAISE(ABORT, 'finance_title_frozen_or_settled');
END;

CREATE TRIGGER finance_title_no_delete
BEFORE DELETE ON finance_titles
BEGIN
  SELECT RAISE(ABORT, 'finance_no_delete');
END;

CREATE TRIGGER finance_account_no_delete
BEFORE DELETE ON finance_accounts
BEGIN
  SELECT RAISE(ABORT, 'finance_no_delete');
END;

CREATE TRIGGER finance_account_policy
BEFORE UPDATE ON finance_accounts
WHEN NEW.id IS NOT OLD.id
  OR NEW.created_at IS NOT OLD.created_at
  OR EXISTS (
    SELECT 1 FROM (SELECT coalesce(sum(e.signed_cents), 0) AS cents FROM finance_entries e
                   WHERE e.account_id = OLD.id) AS balance
    WHERE (NEW.archived_at IS NOT NULL AND balance.cents <> 0)
      OR (NEW.allow_negative = 0 AND balance.cents < 0))
BEGIN
  SELECT RAISE(ABORT, 'finance_account_policy_or_balance');
END;

CREATE TRIGGER finance_entry_update
BEFORE UPDATE ON finance_entries
BEGIN
  SELECT RAISE(ABORT, 'finance_history_immutable');
END;

CREATE TRIGGER finance_entry_delete
BEFORE DELETE ON finance_entries
BEGIN
  SELECT RAISE(ABORT, 'finance_history_immutable');
END;

CREATE TRIGGER finance_transfer_update
BEFORE UPDATE ON finance_transfers
BEGIN
  SELECT RAISE(ABORT, 'finance_history_immutable');
END;

CREATE TRIGGER finance_transfer_delete
BEFORE DELETE ON finance_transfers
BEGIN
  SELECT RAISE(ABORT, 'finance_history_immutable');
END;

CREATE TRIGGER finance_event_update
BEFORE UPDATE ON finance_events
BEGIN
  SELECT RAISE(ABORT, 'finance_history_immutable');
END;

CREATE TRIGGER finance_event_delete
BEFORE DELETE ON finance_events
BEGIN
  SELECT RAISE(ABORT, 'finance_history_immutable');
END;

-- The snapshot is read only once it is valid JSON; an unreadable one names no source at all.
CREATE TRIGGER finance_title_origin
BEFORE INSERT ON finance_titles
WHEN (NEW.source_kind = 'estimate' AND (NEW.direction <> 'receivable' OR NOT EXISTS (
      SELECT 1 FROM estimate_revisions r
      WHERE r.estimate_id = NEW.source_id
        AND r.id = json_extract(CASE WHEN json_valid(NEW.source_snapshot)
                                     THEN NEW.source_snapshot END, '$.revision_id')
        AND r.status = 'approved'
        AND r.customer_id IS NEW.customer_id)))
  OR (NEW.source_kind = 'purchase_receipt' AND (NEW.direction <> 'payable' OR NOT EXISTS (
      SELECT 1 FROM inventory_events ev JOIN purchase_orders po ON po.id = ev.entity_id
      WHERE ev.id = NEW.source_id
        AND ev.action = 'purchase_receive'
        AND po.supplier_id IS NEW.supplier_id)))
BEGIN
  SELECT RAISE(ABORT, 'finance_title_origin_invalid');
END;
