// The personalization commands.
#include "personalization/commands.hpp"

#include "personalization/record_io.hpp"
#include "personalization/validation.hpp"
#include "registers/specialties.hpp"
#include "registers/statement.hpp"
#include "registers/workshop.hpp"

namespace velno::personalization {

namespace {

using registers::Json;
using registers::SqlValue;
using registers::Statement;
using registers::Transaction;

constexpr auto kInvalidAction = "Ação inválida.";

// A stored JSON column that does not read is reported like a column that cannot be converted.
db::DbError conversion_failure(std::string_view column, const std::string& message) {
  return db::other_error("coluna " + std::string(column) + " de app_personalization ilegível: " + message);
}

}  // namespace

std::expected<PersonalizationState, db::DbError> read_personalization(sqlite3* db) {
  auto row = Statement::prepare(db,
                                "SELECT installation_kind,status,step,settings,draft,version,completed_at "
                                "FROM app_personalization WHERE id=1");
  if (!row) return std::unexpected(std::move(row).error());
  auto found = row->step();
  if (!found) return std::unexpected(std::move(found).error());
  if (!*found) return std::unexpected(db::other_error("linha de app_personalization ausente"));

  PersonalizationState state;
  state.installation_kind = row->text(0);
  state.status = row->text(1);
  state.step = row->integer(2);
  auto settings = parse_settings(row->text(3));
  if (!settings) return std::unexpected(conversion_failure("settings", settings.error()));
  state.settings = std::move(*settings);
  if (!row->is_null(4)) {
    auto draft = parse_personalization_draft(row->text(4));
    if (!draft) return std::unexpected(conversion_failure("draft", draft.error()));
    state.draft = std::move(*draft);
  }
  state.version = row->integer(5);
  state.completed_at = row->optional_text(6);
  auto specialties = registers::read_specialties(db);
  if (!specialties) return std::unexpected(std::move(specialties).error());
  state.specialties = std::move(*specialties);
  return state;
}

Answer load_personalization(sqlite3* db) {
  auto state = read_personalization(db);
  if (!state) return std::unexpected(db::db_error_message(std::move(state).error()));
  return personalization_state_to_json(*state);
}

namespace {

// The writes of `complete`, in their order, inside the caller's transaction.
std::expected<void, db::DbError> apply_completion(sqlite3* db, const PersonalizationDraft& draft) {
  if (auto written = registers::write_workshop(db, draft.workshop); !written) return written;
  if (auto replaced = registers::replace_specialties(db, draft.specialties); !replaced) return replaced;
  const auto settings = serialize_settings(draft.settings);
  auto updated = registers::execute(db,
                                    "UPDATE app_personalization SET settings=?1,draft=NULL,status='completed',step=5,"
                                    "completed_at=strftime('%Y-%m-%dT%H:%M:%fZ','now'),version=version+1,"
                                    "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=1",
                                    {std::string_view(settings)});
  if (!updated) return std::unexpected(std::move(updated).error());
  return {};
}

std::expected<void, db::DbError> record_progress(sqlite3* db, const PersonalizationInput& input) {
  std::string draft_text;
  SqlValue draft = nullptr;  // defer without a draft keeps the stored one
  if (input.draft) {
    draft_text = serialize_personalization_draft(*input.draft);
    draft = std::string_view(draft_text);
  }
  auto updated = registers::execute(db,
                                    "UPDATE app_personalization SET draft=COALESCE(?1,draft),status=?2,step=?3,"
                                    "version=version+1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=1",
                                    {draft, std::string_view(input.action == "draft" ? "in_progress" : "deferred"),
                                     input.step});
  if (!updated) return std::unexpected(std::move(updated).error());
  return {};
}

std::expected<std::int64_t, db::DbError> read_version(sqlite3* db) {
  auto version = Statement::prepare(db, "SELECT version FROM app_personalization WHERE id=1");
  if (!version) return std::unexpected(std::move(version).error());
  auto found = version->step();
  if (!found) return std::unexpected(std::move(found).error());
  if (!*found) return std::unexpected(db::other_error("linha de app_personalization ausente"));
  return version->integer(0);
}

}  // namespace

Answer save_personalization(sqlite3* db, PersonalizationInput input) {
  if (input.step < 0 || input.step > 5) return std::unexpected(kInvalidAction);
  const bool complete = input.action == "complete";
  if (!complete && input.action != "draft" && input.action != "defer") return std::unexpected(kInvalidAction);
  if (input.action != "defer" && !input.draft) return std::unexpected("Configuração ausente.");
  if (input.draft) {
    if (auto ok = validate_personalization(*input.draft, complete); !ok) return std::unexpected(std::move(ok).error());
  }

  auto transaction = Transaction::begin(db);
  if (!transaction) return std::unexpected(db::db_error_message(std::move(transaction).error()));
  auto version = read_version(db);
  if (!version) return std::unexpected(db::db_error_message(std::move(version).error()));
  if (*version != input.expected_version) {
    return std::unexpected("A configuração foi alterada em outra janela. Reabra o assistente.");
  }
  auto written = complete ? apply_completion(db, *input.draft) : record_progress(db, input);
  if (!written) return std::unexpected(db::db_error_message(std::move(written).error()));
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(db::db_error_message(std::move(committed).error()));
  }
  return load_personalization(db);
}

}  // namespace velno::personalization
