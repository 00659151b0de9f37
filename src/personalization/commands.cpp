// The personalization commands.
#include "personalization/commands.hpp"

#include "common/expected.hpp"
#include "db/statement.hpp"
#include "personalization/record_io.hpp"
#include "personalization/validation.hpp"
#include "registers/specialties.hpp"
#include "registers/workshop.hpp"

namespace velno::personalization {

namespace {

using registers::Json;
using db::SqlValue;
using db::Statement;
using db::Transaction;

// Used for a step outside 0 to 5 and for an unknown action alike.
constexpr auto kInvalidAction = "Ação inválida.";
constexpr auto kRowMissing = "linha de app_personalization ausente";

// A stored JSON column that does not read is reported like a column that cannot be converted.
db::DbError conversion_failure(std::string_view column, const std::string& message) {
  // Wraps a JSON reading message as a database error naming the column.
  return db::other_error("coluna " + std::string(column) + " de app_personalization ilegível: " + message);
}

}  // namespace

std::expected<PersonalizationState, db::DbError> read_personalization(sqlite3* db) {
  auto row = TRY(Statement::prepare(db,
                                    "SELECT installation_kind,status,step,settings,draft,version,completed_at "
                                    "FROM app_personalization WHERE id=1"));
  // A false step means the row with id 1 is absent, which is reported as a database error.
  if (!TRY(row.step())) return std::unexpected(db::other_error(kRowMissing));

  PersonalizationState state;
  state.installation_kind = row.text(0);
  state.status = row.text(1);
  state.step = row.integer(2);
  // A settings text that does not read becomes a DbError through map_error, and the whole read
  // fails.
  state.settings = TRY(map_error(parse_settings(row.text(3)),
                                 [](const std::string& message) { return conversion_failure("settings", message); }));
  // A NULL draft leaves state.draft empty. A non-NULL draft must read, or the whole read fails.
  if (!row.is_null(4)) {
    state.draft = TRY(map_error(parse_personalization_draft(row.text(4)),
                                [](const std::string& message) { return conversion_failure("draft", message); }));
  }
  state.version = row.integer(5);
  state.completed_at = row.optional_text(6);
  // The specialties come from the registers table, not from app_personalization.
  state.specialties = TRY(registers::read_specialties(db));
  return state;
}

// A read failure leaves through TRY and becomes the Answer's error.
Answer load_personalization(sqlite3* db) { return personalization_state_to_json(TRY(read_personalization(db))); }

namespace {

// The writes of `complete`, in their order, inside the caller's transaction.
std::expected<void, db::DbError> apply_completion(sqlite3* db, const PersonalizationDraft& draft) {
  // The workshop, then the specialties, then the row. The first failure returns at once and the
  // later writes are not made.
  TRY(registers::write_workshop(db, draft.workshop));
  TRY(registers::replace_specialties(db, draft.specialties));
  const auto settings = serialize_settings(draft.settings);
  // Clears the draft, marks the row completed at step 5, stamps completion and update times in UTC
  // with fractional seconds, and raises the version by one.
  TRY(db::execute(db,
                  "UPDATE app_personalization SET settings=?1,draft=NULL,status='completed',step=5,"
                  "completed_at=strftime('%Y-%m-%dT%H:%M:%fZ','now'),version=version+1,"
                  "updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=1",
                  {settings}));
  return {};
}

std::expected<void, db::DbError> record_progress(sqlite3* db, const PersonalizationInput& input) {
  std::string draft_text;
  SqlValue draft = nullptr;  // defer without a draft keeps the stored one
  // Only a given draft is serialized. draft_text outlives the statement because it is declared in
  // this scope.
  if (input.draft) {
    draft_text = serialize_personalization_draft(*input.draft);
    draft = draft_text;
  }
  // COALESCE keeps the stored draft when ?1 is NULL. Only draft and defer reach here, so a draft
  // sets in_progress and a defer sets deferred.
  TRY(db::execute(db,
                  "UPDATE app_personalization SET draft=COALESCE(?1,draft),status=?2,step=?3,"
                  "version=version+1,updated_at=strftime('%Y-%m-%dT%H:%M:%fZ','now') WHERE id=1",
                  {draft, input.action == "draft" ? "in_progress" : "deferred", input.step}));
  return {};
}

std::expected<std::int64_t, db::DbError> read_version(sqlite3* db) {
  auto version = TRY(Statement::prepare(db, "SELECT version FROM app_personalization WHERE id=1"));
  // A missing row is the same error as in read_personalization.
  if (!TRY(version.step())) return std::unexpected(db::other_error(kRowMissing));
  return version.integer(0);
}

}  // namespace

Answer save_personalization(PersonalizationInput input, sqlite3* db) {
  // Refused before the action is checked, so a bad step and a bad action give the same sentence.
  if (input.step < 0 || input.step > 5) return std::unexpected(kInvalidAction);
  const bool complete = input.action == "complete";
  if (!complete && input.action != "draft" && input.action != "defer") return std::unexpected(kInvalidAction);
  // Only defer may come without a draft.
  if (input.action != "defer" && !input.draft) return std::unexpected("Configuração ausente.");
  // The draft rules are checked before the transaction, and complete asks for the stricter check.
  if (input.draft) TRY(validate_personalization(*input.draft, complete));

  auto transaction = TRY(Transaction::begin(db));
  // Stored and expected versions must match. For example, two windows both read version 3; the
  // first save makes it 4; the second still sends 3 and is refused.
  if (TRY(read_version(db)) != input.expected_version) {
    return std::unexpected("A configuração foi alterada em outra janela. Reabra o assistente.");
  }
  TRY(complete ? apply_completion(db, *input.draft) : record_progress(db, input));
  TRY(transaction.commit());
  // The state is read again after the commit. If this read fails, the error is answered even
  // though the save stays committed.
  return load_personalization(db);
}

}  // namespace velno::personalization
