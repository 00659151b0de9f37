// What the window does when its page's process ends (a crash of the web engine, its memory
// limit, the out-of-memory killer): it loads the page again through its usual start, unless the
// page died again at once after the last reload, when the next reload would most likely die the
// same way; then the window stops reloading and asks the user to close and reopen the
// application. Pure over the times it is given, so that every sequence can be tested without a
// window.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace velno::app {

// A loss this soon after a reload comes "at once", however far the reloaded page got.
inline constexpr std::chrono::seconds kPageSettleTime{30};

enum class PageLossAction { reload, give_up };

class PageRecovery {
 public:
  using Clock = std::chrono::steady_clock;

  // The page shown finished loading.
  void page_loaded() { loaded_since_reload_ = true; }

  // The page's process ended at `now`. Reloads, unless the loss comes at once after the last
  // reload: before the reloaded page finished loading (a page that cannot start on a loaded
  // machine), or within kPageSettleTime of the reload (a page that dies as soon as it shows).
  // Once given up, it stays given up.
  PageLossAction page_lost(Clock::time_point now);

 private:
  std::optional<Clock::time_point> reloaded_at_;  // none before the first reload
  bool loaded_since_reload_ = false;
  bool given_up_ = false;
};

// What the window says over the page, in the one sentence the user reads, after a reload and
// once it gave up.
inline constexpr std::string_view kPageReloadedNotice =
    "A tela do VELNO Vezivud fechou inesperadamente e foi recarregada. Os registros já salvos estão "
    "guardados; confira a tela e refaça as alterações que não foram salvas.";
inline constexpr std::string_view kPageGivenUpNotice =
    "A tela do VELNO Vezivud fechou de novo logo após ser recarregada. Os registros já salvos estão "
    "guardados. Feche e reabra o aplicativo.";

}  // namespace velno::app
