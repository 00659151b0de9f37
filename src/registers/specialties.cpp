// Reading and replacing the workshop's specialties.
#include "registers/specialties.hpp"

#include <algorithm>

#include "registers/specialty_codes.hpp"
#include "registers/statement.hpp"

namespace velno::registers {

std::expected<std::vector<std::string>, db::DbError> read_specialties(sqlite3* db) {
  auto rows = Statement::prepare(db, "SELECT code FROM workshop_specialties ORDER BY code");
  if (!rows) return std::unexpected(std::move(rows).error());
  std::vector<std::string> codes;
  while (true) {
    auto row = rows->step();
    if (!row) return std::unexpected(std::move(row).error());
    if (!*row) return codes;
    codes.push_back(rows->text(0));
  }
}

std::expected<void, db::DbError> replace_specialties(sqlite3* db, std::span<const std::string> codes) {
  if (auto deleted = execute(db, "DELETE FROM workshop_specialties"); !deleted) {
    return std::unexpected(std::move(deleted).error());
  }
  for (const auto& code : codes) {
    auto inserted = execute(db, "INSERT OR IGNORE INTO workshop_specialties(code) VALUES(?1)", {std::string_view(code)});
    if (!inserted) return std::unexpected(std::move(inserted).error());
  }
  return {};
}

Answer load_specialties(sqlite3* db) {
  auto codes = read_specialties(db);
  if (!codes) return std::unexpected(db::db_error_message(std::move(codes).error()));
  return Json(*codes);
}

Answer save_specialties(sqlite3* db, const SpecialtiesInput& input) {
  if (input.codes.size() > kSpecialtyCodes.size() || !std::ranges::all_of(input.codes, is_specialty_code)) {
    return std::unexpected(kInvalidSpecialty);
  }
  auto transaction = Transaction::begin(db);
  if (!transaction) return std::unexpected(db::db_error_message(std::move(transaction).error()));
  if (auto replaced = replace_specialties(db, input.codes); !replaced) {
    return std::unexpected(db::db_error_message(std::move(replaced).error()));
  }
  if (auto committed = transaction->commit(); !committed) {
    return std::unexpected(db::db_error_message(std::move(committed).error()));
  }
  return Json(nullptr);
}

}  // namespace velno::registers
