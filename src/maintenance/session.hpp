// `Session`: the managed state of the maintenance commands. It holds the current restore
// selection (replaced by each new selection, consumed when a restore is prepared); start-up
// registers it empty. Taken before `Database` by work that needs both.
#pragma once

#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace velno::maintenance {

// A validated backup set the user chose, kept for at most kSelectionLifetime.
struct RestoreSelection {
  std::string token;  // canonical version-4 UUID, sent back by the page as selection_token
  std::filesystem::path directory;
  std::chrono::steady_clock::time_point selected_at;
};

inline constexpr std::chrono::seconds kSelectionLifetime{900};

struct Session {
  std::mutex mutex;
  bool poisoned = false;  // guarded by mutex; set when a holder ended by an escaping fault
  std::optional<RestoreSelection> selection;  // guarded by mutex
  // The monotonic clock of the selection's age; tests move it.
  std::function<std::chrono::steady_clock::time_point()> now = std::chrono::steady_clock::now;
};

// Holds Session's mutex; a holder that ends by an escaping fault poisons it for the process.
class SessionGuard {
 public:
  // Empty (mutex released) when the session is poisoned.
  static std::optional<SessionGuard> acquire(Session& session) {
    std::unique_lock lock(session.mutex);
    if (session.poisoned) return std::nullopt;
    return SessionGuard(session, std::move(lock));
  }
  SessionGuard(SessionGuard&&) noexcept = default;
  Session& session() const { return *session_; }
  ~SessionGuard() {
    if (lock_ && std::uncaught_exceptions() > uncaught_) session_->poisoned = true;
  }

 private:
  SessionGuard(Session& session, std::unique_lock<std::mutex> lock)
      : session_(&session), lock_(std::move(lock)), uncaught_(std::uncaught_exceptions()) {}
  Session* session_;
  std::unique_lock<std::mutex> lock_;
  int uncaught_;
};

}  // namespace velno::maintenance
