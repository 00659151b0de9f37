// The record-history fixture database (see history_fixture.hpp).
#include "support/history_fixture.hpp"

#include <string>
#include <utility>
#include <vector>

namespace velno::test::history {
namespace {

// Rows in insertion order. Instants are chosen so that the newest-first order of kMaria's
// history is: open, cancelled, overdue, partial titles; then, at one instant written three
// ways, the appointment, the paid title and the order; then revisions 3, 2, 1; then the
// inspection of kGol and the completed one of kUno (which ties with the draft of kUno).
constexpr auto kScript = R"SQL(
INSERT INTO customers (id, name) VALUES ('{MARIA}', 'Maria Silva'), ('{JOAO}', 'João Souza');
INSERT INTO vehicles (id, customer_id, plate, brand, model) VALUES
  ('{UNO}', '{MARIA}', 'ABC1D23', 'Fiat', 'Uno'),
  ('{PALIO}', '{MARIA}', 'DEF4G56', 'Fiat', 'Palio'),
  ('{GOL}', '{JOAO}', 'GHI7J89', 'VW', 'Gol');
INSERT INTO employees (id, name) VALUES ('{ANA}', 'Ana Souza');

INSERT INTO inspections (id, vehicle_id, inspected_at, responsible, employee_id, status, snapshot,
                         completed_at, created_at) VALUES
  ('{I_MARIA}', '{UNO}', '2026-02-01T07:00:00-03:00', 'Ana Souza', '{ANA}', 'completed',
   '{"customer":{"id":"{MARIA}","name":"Maria Silva"}}', '2026-02-01T11:00:00.000Z',
   '2026-02-01T10:00:00.000Z'),
  ('{I_DRAFT}', '{UNO}', '2026-02-01T07:00:00-03:00', '', NULL, 'draft', NULL, NULL,
   '2026-02-01T10:00:00.000Z'),
  ('{I_GOL}', '{GOL}', '2026-02-02T07:00:00-03:00', 'Ana Souza', '{ANA}', 'completed',
   '{"customer":{"id":"{MARIA}"}}', '2026-02-02T11:00:00.000Z', '2026-02-02T10:00:00.000Z');

INSERT INTO estimates (id, number) VALUES
  ('30000000-0000-4000-8000-000000000001', 1), ('30000000-0000-4000-8000-000000000002', 2);
INSERT INTO estimate_revisions (id, estimate_id, revision, status, customer_id, vehicle_id, issue_date,
                                valid_until, discount_kind, discount_value, snapshot, created_at) VALUES
  ('{R_ISSUED}', '30000000-0000-4000-8000-000000000001', 1, 'issued', '{MARIA}', '{UNO}', '2026-02-03',
   '2026-02-18', 'fixed', 0, '{"identity":{"customer":{"name":"Maria S. (revisão 1)"}}}',
   '2026-02-03T10:00:00.000Z'),
  ('{R_DRAFT}', '30000000-0000-4000-8000-000000000001', 2, 'draft', '{MARIA}', '{UNO}', '2026-02-04',
   '2026-02-19', 'fixed', 0, NULL, '2026-02-04T10:00:00.000Z'),
  ('{R_APPROVED}', '30000000-0000-4000-8000-000000000002', 1, 'approved', '{MARIA}', '{PALIO}', '2026-02-05',
   '2026-02-20', 'fixed', 0,
   '{"identity":{"customer":{"name":"Maria Silva"}},"totals":{"total":50000}}', '2026-02-05T10:00:00.000Z');

INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, vehicle_id, identity,
                            status, created_at) VALUES
  ('{O_UNO}', 1, 'f0000000-0000-4000-8000-000000000001', '{}', '{MARIA}', '{UNO}',
   '{"customer":{"name":"Maria Silva (OS)"}}', 'open', '2026-02-06T10:00:00Z'),
  ('{O_GOL}', 2, 'f0000000-0000-4000-8000-000000000002', '{}', '{JOAO}', '{GOL}', '{}', 'draft',
   '2026-01-01T10:00:00.000Z');

INSERT INTO appointments (id, number, title, customer_id, vehicle_id, customer_name, vehicle_label,
                          specialty, specialty_label, starts_at, ends_at, start_offset_minutes,
                          end_offset_minutes, created_at) VALUES
  ('{A_UNO}', 1, 'Revisão dos freios', '{MARIA}', '{UNO}', 'Maria Silva', 'ABC1D23 · Fiat Uno', 'brakes',
   'Freios', '2026-03-01T12:00:00Z', '2026-03-01T13:00:00Z', -180, -180, '2026-02-06T10:00:00.000Z');

INSERT INTO finance_accounts (id, name, kind) VALUES ('70000000-0000-4000-8000-000000000001', 'Caixa', 'cash');
INSERT INTO finance_events (id, request_id, command, entity_id, action, detail, employee_id, employee_name)
  VALUES ('80000000-0000-4000-8000-000000000001', 'f1000000-0000-4000-8000-000000000001', '{}', '{T_PAID}',
          'payment', '{}', '{ANA}', 'Ana Souza');
INSERT INTO finance_titles (id, number, direction, description, amount_cents, due_date, party_kind,
                            customer_id, party_name, source_kind, source_id, source_snapshot, cancelled_at,
                            created_at) VALUES
  ('{T_PAID}', 1, 'receivable', 'OS 1', 10000, '2020-01-01', 'customer', '{MARIA}', 'Maria Silva', 'manual',
   NULL, NULL, NULL, '2026-02-06T07:00:00-03:00'),
  ('{T_PARTIAL}', 2, 'receivable', 'Orçamento 2', 50000, '2099-12-31', 'customer', '{MARIA}', 'Maria Silva',
   'estimate', '30000000-0000-4000-8000-000000000002', '{"revision_id":"{R_APPROVED}"}', NULL,
   '2026-02-07T10:00:00.000Z'),
  ('{T_OVERDUE}', 3, 'receivable', 'Parcela antiga', 3000, '2020-06-01', 'customer', '{MARIA}', 'Maria Silva',
   'manual', NULL, NULL, NULL, '2026-02-08T10:00:00.000Z'),
  ('{T_CANCELLED}', 4, 'receivable', 'Cancelado', 4000, '2099-01-01', 'customer', '{MARIA}', 'Maria Silva',
   'manual', NULL, NULL, '2026-02-09T12:00:00.000Z', '2026-02-09T10:00:00.000Z'),
  ('{T_OPEN}', 5, 'payable', 'Reembolso', 500, '2099-01-01', 'customer', '{MARIA}', 'Maria Silva', 'manual',
   NULL, NULL, NULL, '2026-02-10T10:00:00.000Z'),
  ('60000000-0000-4000-8000-000000000006', 6, 'receivable', 'Avulso', 700, '2099-01-01', 'other', NULL,
   'Outra parte', 'manual', NULL, NULL, NULL, '2026-02-11T10:00:00.000Z'),
  ('{T_JOAO}', 7, 'receivable', 'João', 800, '2099-01-01', 'customer', '{JOAO}', 'João Souza', 'manual',
   NULL, NULL, NULL, '2026-02-12T10:00:00.000Z');
INSERT INTO finance_order_links (title_id, order_id, revision_id, commercial_snapshot, event_id) VALUES
  ('{T_PAID}', '{O_UNO}', NULL,
   '{"amount_cents":10000,"order_id":"{O_UNO}","authorization":{"representative":"Maria Silva"}}',
   '80000000-0000-4000-8000-000000000001');
INSERT INTO finance_entries (id, account_id, title_id, kind, signed_cents, amount_cents, entry_date, notes,
                             event_id) VALUES
  ('90000000-0000-4000-8000-000000000001', '70000000-0000-4000-8000-000000000001', '{T_PAID}', 'payment',
   10000, 10000, '2026-02-06', 'Pagamento', '80000000-0000-4000-8000-000000000001'),
  ('90000000-0000-4000-8000-000000000002', '70000000-0000-4000-8000-000000000001', '{T_PARTIAL}', 'payment',
   20000, 20000, '2026-02-07', 'Entrada', '80000000-0000-4000-8000-000000000001'),
  ('90000000-0000-4000-8000-000000000003', '70000000-0000-4000-8000-000000000001', '{T_OVERDUE}', 'payment',
   1000, 1000, '2026-02-08', 'Parte', '80000000-0000-4000-8000-000000000001');

WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {EXTRA})
INSERT INTO appointments (id, number, title, customer_id, vehicle_id, customer_name, vehicle_label, specialty,
                          specialty_label, starts_at, ends_at, start_offset_minutes, end_offset_minutes,
                          status, created_at)
SELECT printf('5f000000-0000-4000-8000-%012d', i), 100 + i, 'Atendimento ' || i, '{JOAO}', '{GOL}',
       'João Souza', 'GHI7J89 · VW Gol', 'mechanical', 'Mecânica',
       strftime('%Y-%m-%dT%H:%M:%SZ', '2025-01-01', '+' || i || ' days'),
       strftime('%Y-%m-%dT%H:%M:%SZ', '2025-01-01', '+' || i || ' days', '+1 hour'), 0, 0, 'completed',
       strftime('%Y-%m-%dT%H:%M:%fZ', '2025-01-01', '+' || i || ' days')
FROM n;

UPDATE vehicles SET archived_at = '2026-02-20T10:00:00.000Z' WHERE id = '{PALIO}';
)SQL";

// Returns a copy of `text` with each occurrence of `token` replaced by `value`. `text` is taken by
// value, so a caller that moves its string in pays no copy. An empty result of `find` ends the
// loop at once, so a text without the token comes back unchanged.
std::string replace_all(std::string text, std::string_view token, std::string_view value) {
  // The next search starts just past the inserted value, not past the token, so the replacement
  // text is never scanned again. For example, "{EXTRA}" becomes "120" at offset 10, and the search
  // resumes at offset 13. A value that contained its own token would therefore still be replaced
  // only once.
  for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
    // The replacement can shrink or grow the string. That is why the resume offset is computed
    // from `value.size()` and not `token.size()`.
    text.replace(at, token.size(), value);
  }
  return text;
}

}  // namespace

// Inserts every row of the fixture script in one batch, after turning each brace token into the id
// constant the header names for it. Ids that no constant names, such as the estimates, the finance
// account, event and entries, and the title of the non-customer party, are written literally in
// the script. The schema must already hold every table and column the script uses, which is the
// fully migrated database the header asks for.
void fill_history_fixture(SchemaDb& db) {
  // Each token maps to its text. Values are `std::string` so that the extra-appointment count can
  // be written with `std::to_string`; the other values are string literals. None of the values
  // contains a brace token, so the order of the pairs does not change the result. Tokens inside
  // the JSON snapshots, such as `{MARIA}` in a frozen customer id, are replaced too. The plain
  // `{}` JSON objects are not tokens and stay as they are.
  const std::vector<std::pair<std::string_view, std::string>> values = {
      {"{MARIA}", kMaria},
      {"{JOAO}", kJoao},
      {"{UNO}", kUno},
      {"{PALIO}", kPalio},
      {"{GOL}", kGol},
      {"{ANA}", kAna},
      {"{I_MARIA}", kInspectionMaria},
      {"{I_DRAFT}", kInspectionDraft},
      {"{I_GOL}", kInspectionGol},
      {"{R_ISSUED}", kRevisionIssued},
      {"{R_DRAFT}", kRevisionDraft},
      {"{R_APPROVED}", kRevisionApproved},
      {"{O_UNO}", kOrderUno},
      {"{O_GOL}", kOrderGol},
      {"{A_UNO}", kAppointmentUno},
      {"{T_PAID}", kTitlePaid},
      {"{T_PARTIAL}", kTitlePartial},
      {"{T_OVERDUE}", kTitleOverdue},
      {"{T_CANCELLED}", kTitleCancelled},
      {"{T_OPEN}", kTitleOpen},
      {"{T_JOAO}", kTitleJoao},
      {"{EXTRA}", std::to_string(kJoaoExtraAppointments)},
  };
  // Copied into a mutable string, because the script constant itself is a read-only raw literal.
  std::string script = kScript;
  // Each pass moves the current script into `replace_all` and takes the result back, so the whole
  // text is rewritten once per token without extra copies. With `{EXTRA}` set to 120, the
  // recursive CTE makes rows `i` from 1 to 120: numbers 101 to 220, which keeps them clear of
  // appointment 1, and one day apart starting 2025-01-02.
  for (const auto& [token, value] : values) script = replace_all(std::move(script), token, value);
  // `sqlite3_exec` runs the statements in order and stops at the first one that fails. Rows
  // inserted before that point remain. `exec` records the failure as a non-fatal expectation, so
  // the test goes on with a partly filled database.
  db.exec(script);
}

}  // namespace velno::test::history
