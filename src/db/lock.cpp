// The one gate to the database: the Database mutex with its poisoned mark and the
// pending-restore refusal.
#include "db/lock.hpp"

#include <exception>
#include <utility>

namespace velno::db {

DatabaseGuard::DatabaseGuard(Database& database, std::unique_lock<std::mutex> lock)
    : database_(&database), lock_(std::move(lock)), uncaught_at_start_(std::uncaught_exceptions()) {}

DatabaseGuard::DatabaseGuard(DatabaseGuard&& other) noexcept
    : database_(other.database_),
      lock_(std::move(other.lock_)),
      uncaught_at_start_(other.uncaught_at_start_) {}

DatabaseGuard::~DatabaseGuard() {
  // Set while the mutex is still held, so the next holder sees it.
  if (lock_.owns_lock() && std::uncaught_exceptions() > uncaught_at_start_) database_->poisoned_ = true;
}

std::optional<DatabaseGuard> acquire_database(Database& database) {
  std::unique_lock lock(database.mutex_);
  if (database.poisoned_) return std::nullopt;
  return DatabaseGuard(database, std::move(lock));
}

std::expected<DatabaseGuard, std::string> lock_database(Database& database) {
  auto guard = acquire_database(database);
  if (!guard) return std::unexpected(kDatabaseUnavailable);
  const auto folder = database.path().parent_path();
  if (!folder.empty() && database.restore_pending_ && database.restore_pending_(folder)) {
    return std::unexpected(kRestorePending);
  }
  return std::move(*guard);
}

}  // namespace velno::db
