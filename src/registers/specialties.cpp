// Reading and replacing the workshop's specialties.
#include "registers/specialties.hpp"

#include <algorithm>

#include "common/expected.hpp"
#include "db/statement.hpp"
#include "registers/specialty_codes.hpp"

namespace velno::registers {

using db::Statement;
using db::Transaction;

std::expected<std::vector<std::string>, db::DbError> read_specialties(sqlite3* db) {
  // ORDER BY with the default collation compares bytes, giving the order the header promises.
  auto rows = TRY(Statement::prepare(db, "SELECT code FROM workshop_specialties ORDER BY code"));
  std::vector<std::string> codes;
  while (TRY(rows.step())) codes.push_back(rows.text(0));
  return codes;
}

std::expected<void, db::DbError> replace_specialties(sqlite3* db, std::span<const std::string> codes) {
  TRY(db::execute(db, "DELETE FROM workshop_specialties"));
  // OR IGNORE turns a repeated code in the input into a no-op instead of a failed statement.
  for (const auto& code : codes) TRY(db::execute(db, "INSERT OR IGNORE INTO workshop_specialties(code) VALUES(?1)", {code}));
  return {};
}

Answer load_specialties(sqlite3* db) { return Json(TRY(read_specialties(db))); }

Answer save_specialties(const SpecialtiesInput& input, sqlite3* db) {
  // The size test also refuses eleven copies of one valid code. Both tests run before any
  // transaction opens.
  if (input.codes.size() > kSpecialtyCodes.size() || !std::ranges::all_of(input.codes, is_specialty_code)) {
    return std::unexpected(kInvalidSpecialty);
  }
  auto transaction = TRY(Transaction::begin(db));
  // If the replacement fails, the transaction's destructor rolls back the half-done delete and
  // inserts.
  TRY(replace_specialties(db, input.codes));
  TRY(transaction.commit());
  return Json(nullptr);
}

}  // namespace velno::registers
