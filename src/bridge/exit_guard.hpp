// `ExitGuard`: what the page last reported about unsaved edits and running work, and whether the
// calls of a page whose process ended still run, consulted when the window is asked to close;
// and the command `set_edit_guard` that writes the page's part.
#pragma once

#include <exception>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "json/record_reader.hpp"

namespace velno::bridge {

inline constexpr std::string_view kExitGuardUnavailable = "Proteção de saída indisponível.";

class ExitGuard {
 public:
  struct Flags {
    bool dirty = false;        // the page holds edits that are not saved
    bool busy = false;         // the page runs an operation that must not be cut short
    bool prompt_open = false;  // a close dialog is showing
    // Calls a page sent before its process ended still run in the core: work that must not be
    // cut short, which no page reports any more. Kept by the application, not by the page.
    bool lost_page_running = false;
  };

  // Exclusive use of the flags until destroyed. A holder left by an escaping exception marks
  // the guard poisoned for the rest of the process, like a poisoned mutex.
  class Access {
   public:
    Flags& flags() { return guard_->flags_; }
    Access(Access&&) = default;
    Access& operator=(Access&&) = delete;
    ~Access() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) guard_->poisoned_ = true;
    }

   private:
    friend class ExitGuard;
    explicit Access(ExitGuard& guard)
        : guard_(&guard), lock_(guard.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}
    ExitGuard* guard_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  // Waits for the flags; none when the guard is poisoned (the lock is released again).
  std::optional<Access> lock() {
    Access access(*this);
    if (poisoned_) return std::nullopt;
    return std::optional<Access>(std::move(access));
  }

 private:
  std::mutex mutex_;
  Flags flags_;
  bool poisoned_ = false;
};

// Input of `set_edit_guard`; undeclared keys are refused.
struct EditGuardInput {
  bool dirty = false;
  bool busy = false;

  static const json::RecordSpec<EditGuardInput>& spec();
};

// Stores `dirty` and `busy`; `prompt_open` and `lost_page_running` keep their values. Fails with
// "Proteção de saída indisponível." when the guard is poisoned, changing nothing.
std::expected<void, std::string> set_edit_guard(EditGuardInput input, ExitGuard& guard);

}  // namespace velno::bridge
