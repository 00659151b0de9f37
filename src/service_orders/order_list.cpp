// `list_service_orders`: one summary row per order, highest number first.
//
// Five members of a row come from the order's identity and source snapshot (the customer's
// name, the vehicle, the plate, the estimate's number and revision). Both are frozen by the
// schema, and an identity can hold the workshop's logo, so parsing them for every order on
// every read is most of the list's cost. Those members are therefore read once per order and
// kept with the connection, written as the row's statement writes them (json_quote gives the
// text json_object gives); each read then takes only the plain columns, and reads the frozen
// members of the orders it has not met yet. The single statement is kept in the tests. The whole
// answer is kept too, and answered again while the database is unchanged.
#include "service_orders/order_reads.hpp"

#include <array>
#include <optional>
#include <unordered_map>

#include "common/expected.hpp"
#include "db/kept_answer.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "service_orders/json_writer.hpp"

namespace velno::service_orders {
namespace {

using db::DbError;
using db::Statement;

// The frozen members of one order as JSON texts, one after the other: customer, estimate_number,
// estimate_revision, plate, vehicle.
struct FrozenMembers {
  std::string text;
  std::array<std::uint32_t, 5> ends{};

  std::string_view member(std::size_t index) const {
    const std::uint32_t begin = index == 0 ? 0 : ends[index - 1];
    return std::string_view(text).substr(begin, ends[index] - begin);
  }
};

// Order number (unique and frozen) to its members.
using KeptMembers = std::unordered_map<std::int64_t, FrozenMembers>;
constexpr db::KeptSlot<KeptMembers> kKeptMembers{"velno.service_orders.list_members"};

constexpr auto kFrozenColumns =
    "SELECT number,json_quote(json_extract(identity,'$.customer.name')),json_quote(json_extract(source_snapshot,"
    "'$.number')),json_quote(json_extract(source_snapshot,'$.revision')),json_quote(json_extract(identity,"
    "'$.vehicle.plate')),json_quote(json_extract(identity,'$.vehicle.brand')||' '||json_extract(identity,"
    "'$.vehicle.model')) FROM service_orders";

void keep(KeptMembers& kept, const Statement& row) {
  FrozenMembers members;
  for (int column = 1; column <= 5; ++column) {
    members.text += row.text_view(column);
    members.ends[static_cast<std::size_t>(column - 1)] = static_cast<std::uint32_t>(members.text.size());
  }
  kept.insert_or_assign(row.integer(0), std::move(members));
}

constexpr db::KeptSlot<db::KeptAnswer> kKeptList{"velno.service_orders.list"};

std::expected<std::string, std::string> read_list(sqlite3* db) {
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto& kept = *TRY(db::kept_with_connection(db, kKeptMembers));
  if (kept.empty()) {  // the first read: every order's members in one pass
    auto frozen = TRY(Statement::prepare(db, kFrozenColumns));
    while (TRY(frozen.step())) keep(kept, frozen);
  }
  std::optional<Statement> one_order;  // for orders met for the first time
  auto rows = TRY(Statement::prepare(db,
                                     "SELECT number,created_at,customer_id,due_date,employee_name,id,"
                                     "source_revision_id,status,vehicle_id FROM service_orders ORDER BY number DESC"));
  std::string out;
  out.reserve(kept.size() * 400 + 2);
  out += '[';
  while (TRY(rows.step())) {
    const std::int64_t number = rows.integer(0);
    auto frozen = kept.find(number);
    if (frozen == kept.end()) {
      if (!one_order) one_order.emplace(TRY(Statement::prepare(db, std::string(kFrozenColumns) + " WHERE number=?1")));
      one_order->reset();
      one_order->bind(1, number);
      if (!TRY(one_order->step())) return std::unexpected(db::db_error_message(db::other_error("OS sem linha")));
      keep(kept, *one_order);
      frozen = kept.find(number);
    }
    const auto& members = frozen->second;
    if (out.size() > 1) out += ',';
    ObjectWriter object(out);
    object.column("created_at", rows, 1);
    object.member("customer") += members.member(0);
    object.column("customer_id", rows, 2).column("due_date", rows, 3).column("employee_name", rows, 4);
    object.member("estimate_number") += members.member(1);
    object.member("estimate_revision") += members.member(2);
    object.column("id", rows, 5).integer("number", number);
    object.member("plate") += members.member(3);
    object.column("source_revision_id", rows, 6).column("status", rows, 7);
    object.member("vehicle") += members.member(4);
    object.column("vehicle_id", rows, 8);
    object.close();
  }
  out += ']';
  TRY(transaction.commit());
  return out;
}

}  // namespace

std::expected<bridge::RawJson, std::string> list_service_orders(sqlite3* db) {
  return bridge::RawJson{TRY(db::kept_answer(db, kKeptList, "", [db] { return read_list(db); }))};
}

}  // namespace velno::service_orders
