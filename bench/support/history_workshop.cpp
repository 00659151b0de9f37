// Generator of the record-history benchmark database (see history_workshop.hpp).
#include "support/history_workshop.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "db/database.hpp"
#include "db/lock.hpp"

namespace velno::bench {
namespace {

// Bump when the generated contents change, so that an older file is not reused.
constexpr auto kFileName = "velno-bench-history-v1.sqlite3";

// Every slot is one visit of a vehicle: an inspection (one in ten left as a draft without
// snapshot), an estimate with an issued revision (every other one also with a draft
// revision), a service order, an appointment and a customer title (some cancelled, paid,
// partly paid or linked to the order). 3,000 ordinary customers have four slots each on
// their one vehicle; the fleet customer has 18,200 slots over 50 vehicles, about 100,100
// history rows. Instants are spread over five years.
constexpr auto kScript = R"SQL(
CREATE TEMP TABLE slot(n INTEGER PRIMARY KEY, customer_id TEXT, customer_name TEXT, vehicle_id TEXT,
                       plate TEXT, created TEXT);
CREATE TEMP TABLE pad(checklist TEXT, items TEXT);

INSERT INTO employees (id, name) VALUES ('e0000000-0000-4000-8000-000000000001', 'Ana Souza');
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000)
INSERT INTO customers (id, name) SELECT printf('c0000000-0000-4000-8000-%012x', i), 'Cliente ' || i FROM k;
INSERT INTO customers (id, name) VALUES ('cf000000-0000-4000-8000-000000000001', 'Transportadora Frota');
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000)
INSERT INTO vehicles (id, customer_id, plate, brand, model)
SELECT printf('ae000000-0000-4000-8000-%012x', i), printf('c0000000-0000-4000-8000-%012x', i),
       printf('B%06d', i), 'Fiat', 'Uno' FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 50)
INSERT INTO vehicles (id, customer_id, plate, brand, model)
SELECT printf('af000000-0000-4000-8000-%012x', i), 'cf000000-0000-4000-8000-000000000001',
       printf('F%06d', i), 'Volvo', 'FH 540' FROM k;

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 12000)
INSERT INTO slot (n, customer_id, customer_name, vehicle_id, plate)
SELECT i, printf('c0000000-0000-4000-8000-%012x', (i - 1) / 4 + 1), 'Cliente ' || ((i - 1) / 4 + 1),
       printf('ae000000-0000-4000-8000-%012x', (i - 1) / 4 + 1), printf('B%06d', (i - 1) / 4 + 1) FROM k;
WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 18200)
INSERT INTO slot (n, customer_id, customer_name, vehicle_id, plate)
SELECT 12000 + i, 'cf000000-0000-4000-8000-000000000001', 'Transportadora Frota',
       printf('af000000-0000-4000-8000-%012x', i % 50 + 1), printf('F%06d', i % 50 + 1) FROM k;
UPDATE slot SET created = strftime('%Y-%m-%dT%H:%M:%fZ', '2021-01-01', '+' || ((n * 7919) % 2600000) || ' minutes');

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 25)
INSERT INTO pad
SELECT json_group_array(json_object('key', 'item_' || i, 'status', 'ok', 'notes', 'Sem observações')),
       json_group_array(json_object('description', 'Serviço ' || i, 'quantity_milli', 1000, 'price_cents', 5000))
FROM k;

INSERT INTO inspections (id, vehicle_id, inspected_at, responsible, employee_id, status, snapshot, completed_at,
                         created_at)
SELECT printf('10000000-0000-4000-8000-%012x', n), vehicle_id, '2021-01-01T08:00:00-03:00',
       CASE WHEN n % 10 = 0 THEN '' ELSE 'Ana Souza' END,
       CASE WHEN n % 10 = 0 THEN NULL ELSE 'e0000000-0000-4000-8000-000000000001' END,
       CASE WHEN n % 10 = 0 THEN 'draft' ELSE 'completed' END,
       CASE WHEN n % 10 = 0 THEN NULL ELSE json_object(
         'customer', json_object('id', customer_id, 'name', customer_name, 'phone', '(11) 90000-0000'),
         'vehicle', json_object('id', vehicle_id, 'plate', plate), 'checklist', json(pad.checklist),
         'notes', 'Veículo recebido para revisão') END,
       CASE WHEN n % 10 = 0 THEN NULL ELSE '2021-01-01T12:00:00.000Z' END, created
FROM slot, pad;

INSERT INTO estimates (id, number) SELECT printf('30000000-0000-4000-8000-%012x', n), n FROM slot;
INSERT INTO estimate_revisions (id, estimate_id, revision, status, customer_id, vehicle_id, issue_date, valid_until,
                                discount_kind, discount_value, snapshot, created_at)
SELECT printf('20000000-0000-4000-8000-%012x', n), printf('30000000-0000-4000-8000-%012x', n), 1, 'issued',
       customer_id, vehicle_id, '2021-01-01', '2021-01-16', 'fixed', 0,
       json_object('identity', json_object('customer', json_object('id', customer_id, 'name', customer_name),
                                           'vehicle', json_object('id', vehicle_id, 'plate', plate)),
                   'items', json(pad.items), 'totals', json_object('total', 10000 + n)),
       strftime('%Y-%m-%dT%H:%M:%fZ', created, '+1 hours')
FROM slot, pad;
INSERT INTO estimate_revisions (id, estimate_id, revision, status, customer_id, vehicle_id, issue_date, valid_until,
                                discount_kind, discount_value, created_at)
SELECT printf('21000000-0000-4000-8000-%012x', n), printf('30000000-0000-4000-8000-%012x', n), 2, 'draft',
       customer_id, vehicle_id, '2021-01-02', '2021-01-17', 'fixed', 0,
       strftime('%Y-%m-%dT%H:%M:%fZ', created, '+2 hours')
FROM slot WHERE n % 2 = 0;

INSERT INTO service_orders (id, number, request_id, request_payload, customer_id, vehicle_id, identity, status,
                            created_at)
SELECT printf('40000000-0000-4000-8000-%012x', n), n, printf('f0000000-0000-4000-8000-%012x', n), '{}',
       customer_id, vehicle_id,
       json_object('customer', json_object('id', customer_id, 'name', customer_name),
                   'vehicle', json_object('id', vehicle_id, 'plate', plate),
                   'workshop', json_object('name', 'Oficina Central')),
       'open', strftime('%Y-%m-%dT%H:%M:%fZ', created, '+3 hours')
FROM slot;

INSERT INTO appointments (id, number, title, customer_id, vehicle_id, customer_name, vehicle_label, specialty,
                          specialty_label, starts_at, ends_at, start_offset_minutes, end_offset_minutes, status,
                          created_at)
SELECT printf('50000000-0000-4000-8000-%012x', n), n, 'Atendimento ' || n, customer_id, vehicle_id, customer_name,
       plate, 'mechanical', 'Mecânica', strftime('%Y-%m-%dT%H:%M:%SZ', created, '+1 days'),
       strftime('%Y-%m-%dT%H:%M:%SZ', created, '+1 days', '+1 hours'), 0, 0, 'completed',
       strftime('%Y-%m-%dT%H:%M:%fZ', created, '-1 hours')
FROM slot;

WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 100)
INSERT INTO finance_accounts (id, name, kind) SELECT printf('70000000-0000-4000-8000-%012x', i), 'Conta ' || i, 'bank'
FROM k;
INSERT INTO finance_events (id, request_id, command, entity_id, action, detail, employee_id, employee_name)
SELECT printf('80000000-0000-4000-8000-%012x', n), printf('f1000000-0000-4000-8000-%012x', n), '{}',
       printf('60000000-0000-4000-8000-%012x', n), 'order_charge', '{}', 'e0000000-0000-4000-8000-000000000001',
       'Ana Souza'
FROM slot;
INSERT INTO finance_titles (id, number, direction, description, amount_cents, due_date, party_kind, customer_id,
                            party_name, cancelled_at, created_at)
SELECT printf('60000000-0000-4000-8000-%012x', n), n, 'receivable', 'Serviço ' || n, 10000 + n,
       CASE WHEN n % 5 = 0 THEN '2099-12-31' ELSE date(created, '+30 days') END, 'customer', customer_id,
       customer_name, CASE WHEN n % 13 = 0 THEN strftime('%Y-%m-%dT%H:%M:%fZ', created, '+5 days') END,
       strftime('%Y-%m-%dT%H:%M:%fZ', created, '+4 hours')
FROM slot;
INSERT INTO finance_order_links (title_id, order_id, revision_id, commercial_snapshot, event_id)
SELECT printf('60000000-0000-4000-8000-%012x', n), printf('40000000-0000-4000-8000-%012x', n), NULL,
       json_object('amount_cents', 10000 + n, 'order_id', printf('40000000-0000-4000-8000-%012x', n),
                   'authorization', json_object('representative', 'Responsável')),
       printf('80000000-0000-4000-8000-%012x', n)
FROM slot WHERE n % 4 = 0 AND n % 13 <> 0;
INSERT INTO finance_entries (id, account_id, title_id, kind, signed_cents, amount_cents, entry_date, notes, event_id)
SELECT printf('90000000-0000-4000-8000-%012x', n), printf('70000000-0000-4000-8000-%012x', n % 100 + 1),
       printf('60000000-0000-4000-8000-%012x', n), 'payment', a, a, date(created, '+10 days'), 'Pagamento',
       printf('80000000-0000-4000-8000-%012x', n)
FROM (SELECT n, created, CASE WHEN n % 6 = 0 THEN 10000 + n ELSE (10000 + n) / 2 END AS a FROM slot
      WHERE n % 3 = 0 AND n % 13 <> 0);
)SQL";

// Prints the message with a fixed prefix and exits with status 1. Because it is [[noreturn]],
// generate can carry on after each `if (!x) fail(...)` as if the value were present.
[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "history benchmark database: %s\n", message.c_str());
  std::exit(1);
}

// Builds the whole database at `path` from kScript. Slots 1 to 12000 belong to ordinary customers,
// four each: slot n goes to customer (n - 1) / 4 + 1, so slots 1–4 go to customer 1 and slot 12000
// to customer 3000, each on the vehicle with the same number. Slots 12001 to 30200 are the
// fleet's, on vehicle i % 50 + 1 with i = n - 12000. So i = 1 lands on vehicle 2 and i = 50 on
// vehicle 1, giving each of the 50 vehicles 364 slots.
void generate(const std::filesystem::path& path) {
  std::error_code ignored;
  // Any file left under this name by an earlier run is removed first, together with its
  // write-ahead log and shared-memory file, so the script starts on an empty database. Errors such
  // as a missing file are ignored.
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix, ignored);
  auto database = db::open_database(path);
  if (!database) fail(database.error());
  auto guard = db::lock_database(*database);
  if (!guard) fail(guard.error());
  char* error = nullptr;
  // BEGIN IMMEDIATE and COMMIT make the script one transaction that takes the write lock up front
  // and commits all rows together. Each slot's instant is 2021-01-01 plus (n * 7919) % 2600000
  // minutes, which is under five years. Slot 1 gets +7919 minutes, 2021-01-06T11:59:00.000Z, and
  // its other rows are placed relative to that instant: revision +1 h, draft +2 h, order +3 h,
  // title +4 h, appointment created −1 h.
  const std::string script = std::string("BEGIN IMMEDIATE;") + kScript + "COMMIT;";
  // sqlite3_exec runs the statements in order and stops at the first failing one. Which rows exist
  // depends on n: a draft inspection when n % 10 = 0, a draft revision for even n, and a cancelled
  // title when n % 13 = 0. An order link is made when n % 4 = 0 unless n % 13 = 0, so n = 52 has
  // none. A payment is made when n % 3 = 0 unless n % 13 = 0; it is the full amount when n % 6 = 0
  // (n = 6 pays 10006) and half otherwise (n = 3 pays 10003 / 2 = 5001).
  if (sqlite3_exec(guard->connection(), script.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The message SQLite allocated is copied before sqlite3_free because fail never returns; a
    // null message becomes "unknown error".
    const std::string message = error != nullptr ? error : "unknown error";
    sqlite3_free(error);
    fail(message);
  }
  // Folding the write-ahead log into the main file and truncating it leaves every row in the
  // single file that is renamed next; the result of this call is not checked.
  sqlite3_exec(guard->connection(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

}  // namespace

// Answers the file kept under the temporary folder, generating it only when the final name is
// missing.
std::filesystem::path history_workshop_database() {
  const auto folder = std::filesystem::temp_directory_path() / "velno-bench";
  const auto path = folder / kFileName;
  // Existence alone is enough to reuse the file. The final name is given only by the rename below,
  // after generate returns, and every failure inside generate exits before that, so a file under
  // the final name holds the full script's rows.
  if (std::filesystem::exists(path)) return path;
  std::filesystem::create_directories(folder);
  // Generation writes under a separate .building name; a leftover from an interrupted run is
  // cleared by generate's first step.
  const auto building = folder / (std::string(kFileName) + ".building");
  std::fprintf(stderr, "Generating %s …\n", path.c_str());
  generate(building);
  // generate's database and guard are locals that go out of scope when it returns, before this
  // rename.
  std::filesystem::rename(building, path);
  std::error_code ignored;
  // Side files left under the building name are removed, since they would not match the renamed
  // file; errors are ignored.
  for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(building.string() + suffix, ignored);
  return path;
}

}  // namespace velno::bench
