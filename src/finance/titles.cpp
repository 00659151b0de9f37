// Titles (see titles.hpp).
#include "finance/titles.hpp"

#include "common/expected.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"
#include "finance/ledger.hpp"
#include "finance/stored_text.hpp"
#include "finance/title_sources.hpp"
#include "json/canonical_json.hpp"
#include "json/json_fields.hpp"
#include "registers/validation.hpp"

namespace velno::finance {
namespace {

// What a new title stores about its counterpart and its origin.
struct Counterpart {
  // These stay empty for a manual title and are bound empty into the INSERT.
  std::optional<std::string> source_id{};
  std::optional<std::string> source_snapshot{};
  // The name stored on the title: the register's name, the source's party_name, or the trimmed
  // free name.
  std::string party_name;
};

// The active name of a register's record, or `missing`.
std::expected<std::string, std::string> active_name(sqlite3* db, std::string_view sql, std::string_view id,
                                                    std::string_view missing) {
  auto row = TRY(db::Statement::prepare(db, sql, {id}));
  // A step with no row means there is no such active record, answered with `missing`; otherwise
  // the first column is the name.
  if (!TRY(row.step())) return std::unexpected(std::string(missing));
  return row.text(0);
}

// A title from an estimate revision or a purchase receipt: the source decides the counterpart
// and, for an estimate, the amount.
std::expected<Counterpart, std::string> sourced_counterpart(sqlite3* db, const Title& title) {
  if (!title.source_id) return std::unexpected("Escolha a origem.");
  // order_finance_source looks the origin up by source_kind, so an unknown kind is refused there.
  const auto source = TRY(order_finance_source(db, title.source_kind, *title.source_id));
  const auto& party_id = source["party_id"];
  // When the title has a party_id, the source's party_id must be the same string. When it has
  // none, the source's must be null.
  const bool same_party = title.party_id ? party_id.is_string() && party_id.get_ref<const std::string&>() == *title.party_id
                                         : party_id.is_null();
  if (json::json_str_field(source, "direction") != title.direction ||
      json::json_str_field(source, "party_kind") != title.party_kind || !same_party) {
    return std::unexpected("Contraparte/direção deve corresponder à origem selecionada.");
  }
  const auto& reference = source["reference_cents"];
  // A missing or non-integer reference_cents counts as a difference. An estimate's title must
  // match that amount exactly. A receipt's title may differ when its notes, 3 to 2000 characters,
  // justify the difference.
  if (!reference.is_number_integer() || reference != title.amount_cents) {
    if (title.source_kind == "estimate") {
      return std::unexpected(
          "Valor deve corresponder à revisão efetivamente aprovada. Adicionais exigem nova autorização comercial.");
    }
    TRY(check_text_length(title.notes, 3, 2000));  // the justification of the difference
  }
  std::string snapshot;
  json::append_canonical_json(snapshot, source);
  // source_id comes from the source object, not from the payload. For an estimate it is the
  // estimate's id, not the revision's, so create_title's duplicate check works per estimate.
  return Counterpart{.source_id = json::json_str_field(source, "source_id"),
                     .source_snapshot = std::move(snapshot),
                     .party_name = json::json_str_field(source, "party_name")};
}

// A manual title: a registered customer or supplier, or a free name.
std::expected<Counterpart, std::string> manual_counterpart(sqlite3* db, const Title& title) {
  if (title.source_id) return std::unexpected("Título manual não aceita origem vinculada.");
  if (title.party_kind == "customer") {
    if (!title.party_id) return std::unexpected("Selecione cliente.");
    // The name comes from the active register record; the payload's party_name is not used for a
    // customer or a supplier.
    auto name = TRY(active_name(db, "SELECT name FROM customers WHERE id=?1 AND archived_at IS NULL", *title.party_id,
                                "Cliente ativo não encontrado."));
    return Counterpart{.party_name = std::move(name)};
  }
  if (title.party_kind == "supplier") {
    if (!title.party_id) return std::unexpected("Selecione fornecedor.");
    auto name = TRY(active_name(db, "SELECT name FROM suppliers WHERE id=?1 AND archived_at IS NULL", *title.party_id,
                                "Fornecedor ativo não encontrado."));
    return Counterpart{.party_name = std::move(name)};
  }
  if (title.party_id) return std::unexpected("Contraparte livre não deve ter ID de cadastro.");
  // Only "other" reaches this point, because create_title refuses any other kind. It takes a free
  // name of 2 to 200 characters, stored trimmed, with no register id.
  TRY(check_text_length(title.party_name, 2, 200));
  return Counterpart{.party_name = std::string(trim_unicode_whitespace(title.party_name))};
}

}  // namespace

std::expected<std::int64_t, std::string> next_title_number(sqlite3* db) {
  // Gives one more than the highest number in finance_titles, or 1 when the table is empty.
  auto row = TRY(db::Statement::prepare(db, "SELECT COALESCE(max(number),0)+1 FROM finance_titles"));
  TRY(row.step());
  return row.integer(0);
}

std::expected<void, std::string> create_title(const FinanceCommand& command, db::ChangeContext& context) {
  if (command.entity_id) return std::unexpected("Criação deve gerar um novo título.");
  const auto title = TRY(decode_payload<Title>(command.payload));
  TRY(check_text_length(title.category, 1, 80));
  TRY(require_positive_amount(title.amount_cents));
  TRY(parse_finance_date(title.due_date));
  TRY(check_text_length(title.description, 1, 200));
  // The checks run in this order and the first failure is the answer. Notes are measured whole, as
  // their column counts them, because they are stored as received.
  TRY(require_stored_length(title.notes, 0, 2000, ColumnLength::whole));
  // source_kind is not checked here. "manual" goes to manual_counterpart and any other kind to
  // sourced_counterpart.
  if ((title.direction != "payable" && title.direction != "receivable") ||
      (title.party_kind != "other" && title.party_kind != "customer" && title.party_kind != "supplier")) {
    return std::unexpected("Direção ou contraparte inválida.");
  }
  TRY(registers::validate_optional_record_id(title.party_id));
  const bool manual = title.source_kind == "manual";
  const auto counterpart =
      TRY(manual ? manual_counterpart(context.db, title) : sourced_counterpart(context.db, title));

  // An uncancelled title with the same source blocks the new one, settled or not. IS matches NULL
  // with NULL, and source_kind<>'manual' keeps manual titles from ever blocking.
  auto live = TRY(db::Statement::prepare(context.db,
                                         "SELECT EXISTS(SELECT 1 FROM finance_titles WHERE source_kind=?1 AND "
                                         "source_id IS ?2 AND cancelled_at IS NULL AND source_kind<>'manual')",
                                         {title.source_kind, counterpart.source_id}));
  TRY(live.step());
  if (live.integer(0) != 0) return std::unexpected("Já existe título ativo ou liquidado para esta origem.");

  const auto number = TRY(next_title_number(context.db));
  // Only the column matching party_kind receives the party id, so an "other" party fills neither.
  const std::optional<std::string_view> customer_id =
      title.party_kind == "customer" ? std::optional<std::string_view>(*title.party_id) : std::nullopt;
  const std::optional<std::string_view> supplier_id =
      title.party_kind == "supplier" ? std::optional<std::string_view>(*title.party_id) : std::nullopt;
  // Description and category are stored trimmed and notes as received. finance_constraint_message
  // words any constraint failure.
  TRY(map_error(db::execute(context.db,
                            "INSERT INTO finance_titles(id,number,direction,description,amount_cents,due_date,"
                            "party_kind,customer_id,supplier_id,party_name,source_kind,source_id,source_snapshot,notes,"
                            "category) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15)",
                            {context.target_id, number, title.direction, trim_unicode_whitespace(title.description),
                             title.amount_cents, title.due_date, title.party_kind, customer_id, supplier_id,
                             counterpart.party_name, title.source_kind, counterpart.source_id,
                             counterpart.source_snapshot, title.notes, trim_unicode_whitespace(title.category)}),
                finance_constraint_message));
  // The detail records the title as read back after the insert, with its number and trimmed texts.
  context.detail["after"] = TRY(load_finance_record(context.db, RecordKind::title, context.target_id));
  return {};
}

std::expected<void, std::string> edit_title(const FinanceCommand& command, db::ChangeContext& context) {
  const auto edit = TRY(decode_payload<TitleEdit>(command.payload));
  TRY(check_text_length(edit.category, 1, 80));
  TRY(require_positive_amount(edit.amount_cents));
  TRY(parse_finance_date(edit.due_date));
  // Description and notes are stored as received: the columns measure them as they come.
  TRY(require_stored_length(edit.description, 1, 200, ColumnLength::trimmed));
  TRY(require_stored_length(edit.notes, 0, 2000, ColumnLength::whole));
  TRY(check_text_length(edit.reason, 3, 2000));
  // The payload checks come first, so a bad payload is refused before the version is compared.
  auto before = TRY(load_finance_record(context.db, RecordKind::title, context.target_id));
  TRY(require_finance_version(before, command.expected_version));
  // The amount may not fall below what is already settled: with 3000 paid, 2500 is refused and
  // 3000 is accepted.
  if (edit.amount_cents < json::json_i64_field(before, "paid_cents")) {
    return std::unexpected("Valor não pode ser menor que o já liquidado.");
  }
  // A cancelled title is refused by the schema's frozen rule; an amount other than the
  // commercially authorised one by its commercial rules.
  TRY(map_error(db::execute(context.db,
                            "UPDATE finance_titles SET description=?2,amount_cents=?3,due_date=?4,notes=?5,category=?6,"
                            "version=version+1 WHERE id=?1",
                            {context.target_id, edit.description, edit.amount_cents, edit.due_date, edit.notes,
                             trim_unicode_whitespace(edit.category)}),
                finance_constraint_message));
  // The detail pairs the title as it was before the UPDATE with the title read back after it,
  // whose version has gone up by one.
  context.detail["after"] = TRY(load_finance_record(context.db, RecordKind::title, context.target_id));
  context.detail["before"] = std::move(before);
  return {};
}

std::expected<void, std::string> cancel_title(const FinanceCommand& command, db::ChangeContext& context) {
  const auto note = TRY(decode_payload<Note>(command.payload));
  TRY(check_text_length(note.notes, 3, 2000));
  auto before = TRY(load_finance_record(context.db, RecordKind::title, context.target_id));
  // The version must match and paid_cents must be 0 before cancelled_at is set to the current UTC
  // time, in milliseconds.
  TRY(require_finance_version(before, command.expected_version));
  if (json::json_i64_field(before, "paid_cents") != 0) {
    return std::unexpected("Estorne as liquidações antes de cancelar o título.");
  }
  TRY(map_error(db::execute(context.db,
                            "UPDATE finance_titles SET cancelled_at=strftime('%Y-%m-%dT%H:%M:%fZ','now'),"
                            "version=version+1 WHERE id=?1",
                            {context.target_id}),
                finance_constraint_message));
  // Once cancelled, the title no longer counts in create_title's duplicate check, so its source
  // can take a new title.
  context.detail["after"] = TRY(load_finance_record(context.db, RecordKind::title, context.target_id));
  context.detail["before"] = std::move(before);
  return {};
}

// Checks the note's length and that the title loads, and writes no row itself. No version is
// compared.
std::expected<void, std::string> note_title(const FinanceCommand& command, db::ChangeContext& context) {
  const auto note = TRY(decode_payload<Note>(command.payload));
  TRY(check_text_length(note.notes, 3, 2000));
  TRY(load_finance_record(context.db, RecordKind::title, context.target_id));
  return {};
}

}  // namespace velno::finance
