// change_inventory through the shared change-command frame: the inventory's rules and its table
// of actions.
#include "inventory/change_inventory.hpp"

#include "common/expected.hpp"
#include "db/change_command.hpp"
#include "db/statement.hpp"
#include "inventory/actions.hpp"
#include "inventory/reads.hpp"
#include "inventory/reservations.hpp"
#include "inventory/stock_sums.hpp"
#include "inventory/whole_lists.hpp"
#include "json/json_text.hpp"

namespace velno::inventory {
namespace {

constexpr auto kEmployeeRequired =
    "Selecione funcionário ativo para registrar. A seleção não constitui autenticação.";

std::expected<std::string, std::string> active_employee(sqlite3* db, std::string_view employee_id) {
  auto statement =
      TRY(db::Statement::prepare(db, "SELECT name FROM employees WHERE id=?1 AND archived_at IS NULL", {employee_id}));
  if (!TRY(statement.step())) return std::unexpected(std::string(kEmployeeRequired));
  return statement.text(0);
}

// Runs before the action writes anything: the stock sums and the whole lists its answer needs
// are brought up to date and kept from here, so that the answer reads again only what the
// action writes.
std::expected<void, std::string> start_detail(const InventoryCommand& command, db::ChangeContext& context) {
  TRY(keep_stock_sums_before_writing(context.db));
  TRY(prepare_whole_lists(context.db));
  context.detail = nlohmann::json::object({{"payload", command.payload}});
  return {};
}

// {changed_id, workspace}: the working set of the first page without a search, read inside the
// transaction, so that a failing read undoes the change.
std::expected<bridge::RawJson, std::string> changed_workspace(const InventoryCommand&, db::ChangeContext& context) {
  std::string text = "{\"changed_id\":";
  json::append_json_string_replacing(text, context.target_id);
  text += ",\"workspace\":";
  TRY(read_inventory_workspace(text, context.db, InventoryRead{}));
  text += '}';
  return bridge::RawJson{std::move(text)};
}

const db::ChangeAction<InventoryCommand> kActions[] = {
    {"product_save", product_save},
    {"supplier_save", supplier_save},
    {"product_archive", product_archive},
    {"supplier_archive", supplier_archive},
    {"purchase_save", purchase_save},
    {"purchase_status", purchase_status},
    {"purchase_receive", purchase_receive},
    {"movement_create", movement_create},
    {"movement_reverse", movement_reverse},
    {"reservation_create", reservation_action},
    {"reservation_release", reservation_action},
    {"reservation_consume", reservation_action},
};

const db::ChangeRules<InventoryCommand, bridge::RawJson> kRules{
    .area = db::ChangeArea::inventory,
    .events = db::EventTable::inventory,
    .check = [](const InventoryCommand& command) { return db::check_envelope_ids(command); },
    .acting_employee = active_employee,
    .prepare = start_detail,
    .actions = kActions,
    .unknown_action = "Operação de estoque/compras desconhecida.",
    .answer = changed_workspace,
    .answer_before_commit = true,
};

}  // namespace

ActionResult reservation_action(const InventoryCommand& command, db::ChangeContext& context) {
  auto result = TRY(apply_reservation_operation(command, context));
  const auto id = result.find("id");
  if (id == result.end() || !id->is_string()) return std::unexpected(std::string("Reserva inválida."));
  context.target_id = id->get<std::string>();
  context.detail["after"] = std::move(result);
  return {};
}

std::expected<bridge::RawJson, std::string> change_inventory(const InventoryCommand& command, sqlite3* db) {
  auto answer = db::run_change_command(db, command, kRules);
  keep_whole_lists_committed(db, answer.has_value());
  return answer;
}

}  // namespace velno::inventory
