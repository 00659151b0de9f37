// `list_service_orders`: one summary row per order, highest number first.
//
// Five members of a row come from the order's identity and source snapshot (the customer's
// name, the vehicle, the plate, the estimate's number and revision). Both are frozen by the
// schema, and an identity can hold the workshop's logo, so parsing them for every order on
// every read is most of the list's cost. Those members are therefore read once per order and
// kept with the connection, written as the row's statement writes them (json_quote gives the
// text json_object gives); each read then takes only the plain columns, and reads the frozen
// members of the orders it has not met yet. The first read follows the stored texts only as far as
// the five members, in table order; an order whose texts that scan does not give plainly (escapes,
// non-integer numbers) is read through the statement instead. The single statement is kept in the
// tests. The whole answer is kept too, and answered again while the database is unchanged.
#include "service_orders/order_reads.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "common/expected.hpp"
#include "db/kept_answer.hpp"
#include "db/kept_with_connection.hpp"
#include "db/statement.hpp"
#include "json/stored_member.hpp"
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

// The order's members from its identity and source snapshot (columns 9 and 10 of `row`), when the
// scan gives each as the statement writes it.
std::optional<FrozenMembers> scanned_members(const Statement& row) {
  using json::StoredMember;
  if (sqlite3_column_type(row.handle(), 9) != SQLITE_TEXT) return std::nullopt;
  const auto identity = row.text_view(9);
  std::array<StoredMember, 2> source{StoredMember{.lookup = StoredMember::Lookup::missing, .value = {}},
                                     StoredMember{.lookup = StoredMember::Lookup::missing, .value = {}}};
  if (!row.is_null(10)) {
    if (sqlite3_column_type(row.handle(), 10) != SQLITE_TEXT) return std::nullopt;
    static constexpr std::array<std::string_view, 2> kSourceKeys{"number", "revision"};
    json::find_stored_members(row.text_view(10), kSourceKeys, source);
  }
  std::array<StoredMember, 3> vehicle{};
  if (const auto found = json::find_stored_member(identity, {"vehicle"}); found.lookup == StoredMember::Lookup::found) {
    static constexpr std::array<std::string_view, 3> kVehicleKeys{"plate", "brand", "model"};
    json::find_stored_members(found.value, kVehicleKeys, vehicle);
  }
  const auto customer = json::plain_sql_json(json::find_stored_member(identity, {"customer", "name"}));
  const auto number = json::plain_sql_json(source[0]);
  const auto revision = json::plain_sql_json(source[1]);
  const auto plate = json::plain_sql_json(vehicle[0]);
  const auto brand = json::plain_sql_json(vehicle[1]);
  const auto model = json::plain_sql_json(vehicle[2]);
  if (!customer || !number || !revision || !plate || !brand || !model) return std::nullopt;
  FrozenMembers members;
  const auto add = [&members](std::size_t index, std::string_view text) {
    members.text += text;
    members.ends[index] = static_cast<std::uint32_t>(members.text.size());
  };
  add(0, *customer);
  add(1, *number);
  add(2, *revision);
  add(3, *plate);
  // brand||' '||model: null when either is; the two texts joined when both are strings.
  if (*brand == "null" || *model == "null") {
    add(4, "null");
  } else if (brand->front() == '"' && model->front() == '"') {
    members.text += brand->substr(0, brand->size() - 1);
    members.text += ' ';
    add(4, model->substr(1));
  } else {
    return std::nullopt;
  }
  return members;
}

void keep(KeptMembers& kept, const Statement& row) {
  FrozenMembers members;
  for (int column = 1; column <= 5; ++column) {
    members.text += row.text_view(column);
    members.ends[static_cast<std::size_t>(column - 1)] = static_cast<std::uint32_t>(members.text.size());
  }
  kept.insert_or_assign(row.integer(0), std::move(members));
}

constexpr db::KeptSlot<db::KeptAnswer> kKeptList{"velno.service_orders.list"};

// The plain columns, and on the first read the texts the frozen members come from; in table
// order, as a walk of the number's index would look every row up by its key.
constexpr auto kRowColumns =
    "SELECT number,created_at,customer_id,due_date,employee_name,id,source_revision_id,status,vehicle_id";

std::expected<std::string, std::string> read_list(sqlite3* db) {
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  auto& kept = *TRY(db::kept_with_connection(db, kKeptMembers));
  const bool first_read = kept.empty();
  auto rows = TRY(Statement::prepare(db, std::string(kRowColumns) +
                                             (first_read ? ",identity,source_snapshot FROM service_orders"
                                                         : " FROM service_orders")));
  std::optional<Statement> one_order;  // for orders met for the first time, or not given by the scan
  // Each row's object one after the other in table order, then joined by number, highest first.
  struct Written {
    std::int64_t number;
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Written> written;
  written.reserve(kept.size() + 1);
  std::string objects;
  objects.reserve(kept.size() * 400);
  while (TRY(rows.step())) {
    const std::int64_t number = rows.integer(0);
    auto frozen = kept.find(number);
    if (frozen == kept.end() && first_read) {
      if (auto members = scanned_members(rows)) frozen = kept.insert_or_assign(number, std::move(*members)).first;
    }
    if (frozen == kept.end()) {
      if (!one_order) one_order.emplace(TRY(Statement::prepare(db, std::string(kFrozenColumns) + " WHERE number=?1")));
      one_order->reset();
      one_order->bind(1, number);
      if (!TRY(one_order->step())) return std::unexpected(db::db_error_message(db::other_error("OS sem linha")));
      keep(kept, *one_order);
      frozen = kept.find(number);
    }
    const auto& members = frozen->second;
    const auto begin = objects.size();
    ObjectWriter object(objects);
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
    written.push_back({number, begin, objects.size()});
  }
  std::ranges::sort(written, std::ranges::greater{}, &Written::number);
  auto out = join_objects(objects, written);
  TRY(transaction.commit());
  return out;
}

}  // namespace

std::expected<bridge::RawJson, std::string> list_service_orders(sqlite3* db) {
  return bridge::RawJson{TRY(db::kept_answer(db, kKeptList, "", [db] { return read_list(db); }))};
}

}  // namespace velno::service_orders
