// The window close guard as a function of the ExitGuard state.
#include <gtest/gtest.h>

#include "app/close_guard.hpp"

namespace velno::app {
namespace {

// Stands in for the shared ExitGuard state. The callback sees the flags only when access is
// available.
struct FakeGuard {
  CloseGuardFlags flags;
  GuardAccess access = GuardAccess::available;
  ExitGuardAccess port() {
    return [this](const std::function<void(CloseGuardFlags&)>& use) {
      // When the guard is not registered or poisoned, the callback never runs, so the flags stay
      // as they were.
      if (access == GuardAccess::available) use(flags);
      return access;
    };
  }
};

TEST(CloseGuard, CloseRequestsByState) {
  struct Case {
    const char* name;
    CloseGuardFlags before;
    GuardAccess access;
    bool closes;
    CloseDialog dialog;
    bool prompt_after;
  };
  // Flags are given in order dirty, busy, prompt open and, where present, a lost page's calls
  // still running.
  const Case cases[] = {
      {"neither flag", {false, false, false}, GuardAccess::available, true, CloseDialog::none, false},
      {"busy", {false, true, false}, GuardAccess::available, false, CloseDialog::wait, true},
      {"dirty", {true, false, false}, GuardAccess::available, false, CloseDialog::discard, true},
      {"dirty and busy", {true, true, false}, GuardAccess::available, false, CloseDialog::wait, true},
      {"a lost page's calls still running", {false, false, false, true}, GuardAccess::available, false,
       CloseDialog::wait, true},
      {"second close while a dialog shows", {true, false, true}, GuardAccess::available, false, CloseDialog::none, true},
      {"not registered", {true, true, false}, GuardAccess::not_registered, true, CloseDialog::none, false},
      {"poisoned", {true, false, false}, GuardAccess::poisoned, false, CloseDialog::none, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGuard guard{c.before, c.access};
    const auto decision = handle_close_request(guard.port());
    EXPECT_EQ(decision.allow_close, c.closes);
    EXPECT_EQ(decision.dialog, c.dialog);
    // A shown dialog leaves `prompt_open` set, and an already open prompt stays set.
    EXPECT_EQ(guard.flags.prompt_open, c.prompt_after);
    if (c.dialog != CloseDialog::none) {
      // The decision records whether the wait dialog was chosen, for the later answer.
      EXPECT_EQ(decision.captured_busy, c.dialog == CloseDialog::wait);
    }
  }
}

TEST(CloseGuard, AnswersByState) {
  struct Case {
    const char* name;
    bool captured_busy;
    bool busy_now;
    bool confirmed;
    bool exits;
    bool lost_page_running_now = false;
  };
  const Case cases[] = {
      {"wait dialog OK", true, true, true, false},
      {"wait dialog OK after the operation ended", true, false, true, false},
      {"discard confirmed", false, false, true, true},
      {"discard confirmed while busy meanwhile", false, true, true, false},
      {"discard confirmed once the page was lost with its calls still running", false, false, true, false, true},
      {"continue working", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Dirty with a prompt open, as left by a shown dialog; busy and lost-page state come from each
    // case.
    FakeGuard guard{{true, c.busy_now, true, c.lost_page_running_now}};
    // Closing happens only after a confirmed discard question, when nothing is busy or running at
    // answer time. A wait dialog never closes, even once the work has ended.
    EXPECT_EQ(confirm_close_answer(guard.port(), c.confirmed, c.captured_busy), c.exits);
    EXPECT_FALSE(guard.flags.prompt_open);
    // Answering clears the prompt but never touches the dirty flag.
    EXPECT_TRUE(guard.flags.dirty);
  }
}

TEST(CloseGuard, AfterContinuingTheNextCloseAsksAgainAndDirtyFalseMeanwhileStillCloses) {
  FakeGuard guard{{true, false, false}};
  auto decision = handle_close_request(guard.port());
  ASSERT_EQ(decision.dialog, CloseDialog::discard);
  // Choosing to continue does not close, and it clears the prompt so the next request asks again.
  EXPECT_FALSE(confirm_close_answer(guard.port(), false, decision.captured_busy));
  decision = handle_close_request(guard.port());
  EXPECT_EQ(decision.dialog, CloseDialog::discard);
  guard.flags.dirty = false;  // the page reported it saved while the question showed
  EXPECT_TRUE(confirm_close_answer(guard.port(), true, decision.captured_busy));
}

TEST(CloseGuard, APoisonedGuardIgnoresTheAnswer) {
  FakeGuard guard{{true, false, true}, GuardAccess::poisoned};
  // The callback never runs on a poisoned guard, so even a confirmed answer does not close.
  EXPECT_FALSE(confirm_close_answer(guard.port(), true, false));
}

TEST(CloseGuard, DialogTexts) {
  const auto wait = close_dialog(true);
  EXPECT_EQ(wait.title, "VELNO Vezivud");
  EXPECT_EQ(wait.message, "Aguarde a operação terminar antes de fechar o VELNO Vezivud.");
  // The wait dialog offers no affirmative choice, only acknowledgment.
  EXPECT_FALSE(wait.affirmative_label.has_value());
  EXPECT_EQ(wait.kind, platform::MessageKind::information);
  const auto discard = close_dialog(false);
  EXPECT_EQ(discard.message, "Há alterações ainda não salvas. Deseja fechar e descartá-las?");
  EXPECT_EQ(discard.affirmative_label, "Descartar e fechar");
  EXPECT_EQ(discard.cancel_label, "Continuar trabalhando");
}

}  // namespace
}  // namespace velno::app
