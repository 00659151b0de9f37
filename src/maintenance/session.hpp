// `Session`: the managed state of the maintenance commands. It will hold the current restore
// selection (replaced by each new selection, consumed when a restore is prepared); start-up
// registers it empty. Taken before `Database` by work that needs both.
#pragma once

#include <exception>
#include <mutex>
#include <optional>

namespace velno::maintenance {

struct Session {
  std::mutex mutex;
  bool poisoned = false;  // guarded by mutex; set when a holder ended by an escaping fault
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
