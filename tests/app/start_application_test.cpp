// Start-up's exit codes and the fatal start-up report.
#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>

#include "app/fatal_report.hpp"
#include "app/start_application.hpp"

namespace velno::app {
namespace {

// A shell whose build result and run code the test sets. It counts calls to build and run and
// keeps every startup failure report it is asked to show.
class FakeShell final : public DesktopShell {
 public:
  // Defaults to a ready build that runs and returns 0, so a test changes only the case it
  // examines.
  std::expected<ShellBuild, std::string> outcome = ShellBuild::ready;
  int run_code = 0;
  int builds = 0;
  int runs = 0;
  std::vector<std::string> dialogs;

  std::expected<ShellBuild, std::string> build(const context::ApplicationContext&) override {
    ++builds;
    return outcome;
  }
  int run() override {
    ++runs;
    return run_code;
  }
  void show_startup_failure(const std::string& report) override { dialogs.push_back(report); }
};

TEST(FatalReport, HasTheFixedLinesAroundTheErrorAndNoFinalLineFeed) {
  // The report is a fixed opening line, a blank line, the error, a blank line and a fixed closing
  // line, with no line feed after it.
  EXPECT_EQ(compose_fatal_report("Falha X."),
            "Inicialização interrompida.\n\nFalha X.\n\nConsulte o suporte antes de manipular a pasta de dados.");
  EXPECT_EQ(kFatalCaption, "VELNO Vezivud — inicialização interrompida");
}

// A context error ends start-up with 101 before any shell is built. The message goes only to
// standard error, and no dialog is shown.
TEST(StartApplication, AContextThatCannotBeBuiltEndsWith101AndNoDialog) {
  FakeShell shell;
  testing::internal::CaptureStderr();
  const int code = start_application(shell, [] { return std::unexpected(std::string("versão inválida")); });
  const std::string notice = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_TRUE(shell.dialogs.empty());
  EXPECT_EQ(shell.builds, 0);
  EXPECT_NE(notice.find("versão inválida"), std::string::npos);
}

// An exception thrown by the context builder is caught and handled like a returned error: code
// 101, no build, and the message on standard error.
TEST(StartApplication, AContextBuilderThatThrowsEndsWith101LikeAnyContextFailure) {
  FakeShell shell;
  testing::internal::CaptureStderr();
  const int code = start_application(shell, []() -> std::expected<context::ApplicationContext, std::string> {
    throw std::runtime_error("sem memória");
  });
  const std::string notice = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 101);
  EXPECT_TRUE(shell.dialogs.empty());
  EXPECT_EQ(shell.builds, 0);
  EXPECT_NE(notice.find("sem memória"), std::string::npos);
}

TEST(StartApplication, TheContextIsBuiltOnAThreadWithAnEightMebibyteStack) {
  FakeShell shell;
  std::size_t stack = 0;
  start_application(shell, [&]() -> std::expected<context::ApplicationContext, std::string> {
    pthread_attr_t attributes;
    // pthread_getattr_np reads the attributes of the running thread, so the size is measured on
    // the thread that builds the context: 8 × 1024 × 1024 = 8388608 bytes.
    pthread_getattr_np(pthread_self(), &attributes);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
    return context::build_generated_context();
  });
  EXPECT_EQ(stack, 8u * 1024u * 1024u);
}

// A shell build error ends with 1. The same composed report is shown once as a dialog and written
// to standard error followed by one line feed, and run is never called.
TEST(StartApplication, AShellThatCannotBeBuiltShowsOneDialogEqualToStandardErrorAndEndsWith1) {
  FakeShell shell;
  shell.outcome = std::unexpected(std::string("Nenhuma tela disponível."));
  testing::internal::CaptureStderr();
  const int code = start_application(shell);
  const std::string written = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  ASSERT_EQ(shell.dialogs.size(), 1u);
  EXPECT_EQ(written, shell.dialogs[0] + "\n");
  EXPECT_EQ(shell.dialogs[0], compose_fatal_report("Nenhuma tela disponível."));
  EXPECT_EQ(shell.runs, 0);
}

// A handed_over build returns 0 at once, without entering the event loop.
TEST(StartApplication, ASecondCopyEndsWith0WithoutRunningTheEventLoop) {
  FakeShell shell;
  shell.outcome = ShellBuild::handed_over;
  EXPECT_EQ(start_application(shell), 0);
  EXPECT_EQ(shell.runs, 0);
}

TEST(StartApplication, TheEventLoopsExitCodeIsTheProcesss) {
  FakeShell shell;
  shell.run_code = 0;
  EXPECT_EQ(start_application(shell), 0);
  // run is called exactly once, and its return code becomes start_application's result.
  EXPECT_EQ(shell.runs, 1);
}

}  // namespace
}  // namespace velno::app
