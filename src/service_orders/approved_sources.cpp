// `list_approved_order_sources`: every approved estimate revision with its estimate's number and
// four members of its snapshot, written as the single statement below writes its rows.
//
// The statement parses every approved snapshot and looks each estimate up by its key. The list
// instead reads the estimates' numbers and the revisions in table order, follows each snapshot
// only as far as its members, and sorts in memory. Where a row holds anything that scan does not
// write as SQLite would (escapes, fractions), the statement answers the whole list. The answer is
// kept with the connection while the database is unchanged.
#include "service_orders/order_reads.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "common/expected.hpp"
#include "common/text_table.hpp"
#include "db/kept_answer.hpp"
#include "db/statement.hpp"
#include "json/stored_member.hpp"
#include "service_orders/json_writer.hpp"

namespace velno::service_orders {
namespace {

using db::Statement;
using json::StoredMember;

constexpr auto kApprovedSources =
    "SELECT json_object('customer',json_extract(r.snapshot,'$.identity.customer.name'),'estimate_id',r.estimate_id,"
    "'id',r.id,'issue_date',r.issue_date,'number',e.number,'plate',json_extract(r.snapshot,'$.identity.vehicle.plate'),"
    "'revision',r.revision,'status',r.status,'total',json_extract(r.snapshot,'$.totals.total'),"
    "'valid_until',r.valid_until,'vehicle',json_extract(r.snapshot,'$.identity.vehicle.model')) "
    "FROM estimate_revisions r JOIN estimates e ON e.id=r.estimate_id WHERE r.status='approved' "
    "ORDER BY e.number DESC,r.revision DESC";

// The statement's rows joined into an array.
std::expected<std::string, std::string> statement_rows(sqlite3* db) {
  auto rows = TRY(Statement::prepare(db, kApprovedSources));
  std::string out = "[";
  while (TRY(rows.step())) {
    if (out.size() > 1) out += ',';
    out += rows.text_view(0);
  }
  return out + ']';
}

// Members `keys` of a member found before (missing members have none).
template <std::size_t N>
std::array<StoredMember, N> members_of(const StoredMember& parent, const std::array<std::string_view, N>& keys) {
  std::array<StoredMember, N> found{};
  if (parent.lookup == StoredMember::Lookup::missing) {
    for (auto& member : found) member.lookup = StoredMember::Lookup::missing;
  } else if (parent.lookup == StoredMember::Lookup::found) {
    json::find_stored_members(parent.value, keys, found);
  }
  return found;
}

// The snapshot's customer, plate, total and vehicle as json_object writes the json_extract of
// each, or nothing.
std::optional<std::array<std::string_view, 4>> snapshot_members(const Statement& row, int column) {
  const StoredMember absent{.lookup = StoredMember::Lookup::missing, .value = {}};
  std::array<StoredMember, 2> root{absent, absent};  // identity, totals
  if (!row.is_null(column)) {
    if (sqlite3_column_type(row.handle(), column) != SQLITE_TEXT) return std::nullopt;
    json::find_stored_members(row.text_view(column), std::array<std::string_view, 2>{"identity", "totals"}, root);
  }
  const auto identity = members_of(root[0], std::array<std::string_view, 2>{"customer", "vehicle"});
  const auto customer = members_of(identity[0], std::array<std::string_view, 1>{"name"});
  const auto vehicle = members_of(identity[1], std::array<std::string_view, 2>{"plate", "model"});
  const auto totals = members_of(root[1], std::array<std::string_view, 1>{"total"});
  std::array<std::string_view, 4> texts;
  const StoredMember* members[] = {&customer[0], &vehicle[0], &totals[0], &vehicle[1]};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto text = json::plain_sql_json(*members[i]);
    if (!text) return std::nullopt;
    texts[i] = *text;
  }
  return texts;
}

// Appends column `column` as json_object writes it, when that is plain: NULL, an integer, or a
// text with nothing to escape.
bool append_plain_column(std::string& out, const Statement& row, int column) {
  switch (sqlite3_column_type(row.handle(), column)) {
    case SQLITE_NULL:
      out += "null";
      return true;
    case SQLITE_INTEGER:
      out += std::to_string(row.integer(column));
      return true;
    case SQLITE_TEXT: {
      const auto text = row.text_view(column);
      if (!json::quotes_alone(text)) return false;
      out += '"';
      out += text;
      out += '"';
      return true;
    }
    default:
      return false;
  }
}

// Each row's object in table order, then joined by estimate number and revision, highest first;
// nothing when a row is not plain.
std::expected<std::optional<std::string>, std::string> scanned_rows(sqlite3* db) {
  TextTable<std::int64_t> numbers;
  auto estimates = TRY(Statement::prepare(db, "SELECT id,number FROM estimates"));
  while (TRY(estimates.step())) {
    if (sqlite3_column_type(estimates.handle(), 1) != SQLITE_INTEGER) return std::nullopt;
    numbers[estimates.text_view(0)] = estimates.integer(1);
  }
  auto revisions = TRY(Statement::prepare(db,
                                          "SELECT estimate_id,id,issue_date,revision,status,valid_until,snapshot "
                                          "FROM estimate_revisions WHERE status='approved'"));
  struct Written {
    std::int64_t number;
    std::int64_t revision;
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Written> written;
  std::string objects;
  while (TRY(revisions.step())) {
    const auto* number = numbers.find(revisions.text_view(0));
    if (number == nullptr) continue;  // no estimate: the join drops the row
    if (sqlite3_column_type(revisions.handle(), 3) != SQLITE_INTEGER) return std::nullopt;
    const auto members = snapshot_members(revisions, 6);
    if (!members) return std::nullopt;
    const auto begin = objects.size();
    const auto plain = [&](std::string_view key, int column) {
      objects += key;
      return append_plain_column(objects, revisions, column);
    };
    const auto member = [&](std::string_view key, std::string_view text) {
      objects += key;
      objects += text;
    };
    member("{\"customer\":", (*members)[0]);
    if (!plain(",\"estimate_id\":", 0) || !plain(",\"id\":", 1) || !plain(",\"issue_date\":", 2)) return std::nullopt;
    member(",\"number\":", std::to_string(*number));
    member(",\"plate\":", (*members)[1]);
    if (!plain(",\"revision\":", 3) || !plain(",\"status\":", 4)) return std::nullopt;
    member(",\"total\":", (*members)[2]);
    if (!plain(",\"valid_until\":", 5)) return std::nullopt;
    member(",\"vehicle\":", (*members)[3]);
    objects += '}';
    written.push_back({*number, revisions.integer(3), begin, objects.size()});
  }
  std::ranges::sort(written, [](const Written& a, const Written& b) {
    return a.number != b.number ? a.number > b.number : a.revision > b.revision;
  });
  return join_objects(objects, written);
}

std::expected<std::string, std::string> read_sources(sqlite3* db) {
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto rows = TRY(scanned_rows(db));
  if (!rows) rows = TRY(statement_rows(db));
  TRY(transaction.commit());
  return std::move(*rows);
}

constexpr db::KeptSlot<db::KeptAnswer> kKeptSources{"velno.service_orders.approved_sources"};

}  // namespace

std::expected<bridge::RawJson, std::string> list_approved_order_sources(sqlite3* db) {
  return bridge::RawJson{TRY(db::kept_answer(db, kKeptSources, "", [db] { return read_sources(db); }))};
}

}  // namespace velno::service_orders
