// The desktop shell on Linux (see gtk_shell.hpp).
#include "shell/gtk_shell.hpp"

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>

#include "app/fatal_report.hpp"
#include "context/app_config.hpp"
#include "platform/dialog_overrides.hpp"
#include "shell/bridge_script.hpp"
#include "shell/gtk_dialogs.hpp"
#include "shell/main_thread.hpp"
#include "shell/window_icon.hpp"

namespace velno::shell {

namespace {

// GTK's and WebKit's own texts (the file chooser's places, the context menu) read Brazilian
// Portuguese whatever the system's language. gettext ignores LANGUAGE under the "C" locale, so
// there the messages category moves to C.UTF-8, which glibc always has; the other categories
// (numbers, character classes) stay as the system set them.
void speak_portuguese() {
  const char* messages = std::setlocale(LC_MESSAGES, nullptr);
  if (messages == nullptr || std::strcmp(messages, "C") == 0 || std::strcmp(messages, "POSIX") == 0) {
    std::setlocale(LC_MESSAGES, "C.UTF-8");
  }
  g_setenv("LANGUAGE", "pt_BR:pt", TRUE);
}

}  // namespace

GtkShell::GtkShell(int argc, char** argv)
    : argc_(argc),
      argv_(argv),
      test_overrides_(platform::test_override_environment(context::is_qa_identifier(context::build_identifier()))) {}

GtkShell::~GtkShell() {
  // The hand-over thread may call into the window; stop it before anything else goes.
  instance_.reset();
}

std::expected<app::ShellBuild, std::string> GtkShell::build(const context::ApplicationContext& context) {
  trace_ = platform::process_environment("VELNO_QA_TRACE").has_value();
  const auto folder = platform::runtime_folder(platform::process_environment);
  if (!folder) return std::unexpected(folder.error());
  auto instance = platform::SingleInstance::acquire(*folder, context.config.identifier);
  if (!instance) return std::unexpected(instance.error());
  if (!*instance) {
    // Another copy runs: give it our working folder and arguments and end without a window.
    platform::HandOver hand_over;
    std::error_code error;
    hand_over.working_folder = std::filesystem::current_path(error).string();
    hand_over.arguments.assign(argv_, argv_ + argc_);
    if (auto sent = platform::send_hand_over(*folder, context.config.identifier, hand_over); !sent) {
      std::fprintf(stderr, "VELNO Vezivud: aviso: %s\n", sent.error().c_str());
    }
    return app::ShellBuild::handed_over;
  }
  instance_ = std::move(*instance);

  if (!gtk_init_check(&argc_, &argv_)) {
    return std::unexpected(std::string("Nenhuma tela disponível para abrir a janela (defina DISPLAY ou use xvfb-run)."));
  }
  gtk_ready_ = true;
  speak_portuguese();
  auto key = new_bridge_key();
  if (!key) return std::unexpected(key.error());
  bridge_key_ = std::move(*key);

  // Dialogs belong to the main window once it exists (asked on the main thread only).
  dialogs_ = std::make_unique<platform::OverridableDialogs>(
      std::make_unique<GtkDialogs>([this] { return window_ ? GTK_WINDOW(window_) : nullptr; }, trace_),
      test_overrides_);
  core_ = std::make_unique<app::CoreApplication>(context, [this](int code) { request_exit(code); }, *dialogs_);
  instance_->serve([this](platform::HandOver) {
    // The sender waits until the window has been brought to the front (or the time-out).
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    run_on_main([this, done] {
      focus_main_window();
      done->set_value();
    });
    future.wait_for(platform::kHandOverTimeout);
  });
  return app::ShellBuild::ready;
}

int GtkShell::run() {
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer self) -> gboolean {
        static_cast<GtkShell*>(self)->on_ready();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  gtk_main();
  // The shell ends the process itself: a command job still waiting on a dialog could never get
  // its answer once the loop has stopped, and waiting for it would hang the exit. Every commit
  // is already durable (WAL, synchronous FULL) and user files are written by rename.
  std::fflush(nullptr);
  std::_Exit(exit_code_);
}

void GtkShell::on_ready() {
  const auto& config = core_->context().config.main_window;
  set_page_icon(core_->context().files);
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), config.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), config.width, config.height);
  GdkGeometry minimum{};
  minimum.min_width = config.min_width;
  minimum.min_height = config.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &minimum, GDK_HINT_MIN_SIZE);
  web_view_ = std::make_unique<AppWebView>(*core_, bridge_key_, trace_, test_overrides_, *dialogs_);
  gtk_container_add(GTK_CONTAINER(window_), web_view_->widget());
  g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkShell::handle_close_request), this);
  gdk_event_handler_set(&GtkShell::route_event, this, nullptr);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     auto* shell = static_cast<GtkShell*>(self);
                     shell->window_ = nullptr;
                     shell->request_exit(app::kExitNormal);
                   }),
                   this);

  // The page starts loading now, but no call of it is served before the hook returns: both
  // run on this thread. The window is shown only after the hook, which may apply a prepared
  // restore for minutes: a window that answers nothing meanwhile would look dead.
  web_view_->load_page();
  start_or_refuse(core_->setup());
}

void GtkShell::start_or_refuse(std::expected<std::filesystem::path, std::string> started) {
  if (started) {
    started_ = true;
    gtk_widget_show_all(window_);
    web_view_->start_calls();
    return;
  }
  const std::string report = app::compose_fatal_report(started.error());
  std::fprintf(stderr, "%s\n", report.c_str());
  if (core_->refused_restore_cancellable()) {
    // Nothing of the prepared restore was applied: the owner may cancel it from here, exactly as
    // the panel would, and go on with the data as they are.
    dialogs_->show_message(app::refused_restore_dialog(report), [this](bool cancel) {
      if (!cancel) return refuse_start(std::nullopt);
      const auto cancelled = core_->cancel_refused_restore();
      if (!cancelled) return refuse_start(app::compose_fatal_report(cancelled.error()));
      start_or_refuse(core_->setup());
    });
    return;
  }
  refuse_start(report);
}

void GtkShell::refuse_start(const std::optional<std::string>& report) {
  if (report) show_startup_failure(*report);
  exit_code_ = app::kExitShellFailed;
  gtk_main_quit();
}

void GtkShell::focus_main_window() {
  if (trace_) std::fputs("velno-trace: hand-over\n", stderr);
  GtkWindow* window = window_ ? GTK_WINDOW(window_) : nullptr;
  // Until the start completes the window is blank, and a start-up question may be waiting:
  // only that question comes forward then.
  if (window != nullptr && started_) {
    gtk_window_deiconify(window);
    gtk_widget_show(window_);
    gtk_window_present(window);
  }
  // A box still open stays in front of the window: it waits for an answer.
  present_boxes(window);
}

void GtkShell::request_exit(int code) {
  run_on_main([this, code] {
    exit_code_ = code;
    gtk_main_quit();
  });
}

void GtkShell::show_startup_failure(const std::string& report) {
  // Without a display there is no box to show; standard error already has the report. Test
  // runs of a QA build answer every message dialog through the environment, this one included.
  if (!gtk_ready_ || test_overrides_("VELNO_QA_MESSAGE_ANSWER")) return;
  show_fatal_message(report);
}

namespace {

// How a close request was judged, for the test trace.
const char* close_outcome(const app::CloseDecision& decision) {
  if (decision.allow_close) return "window closes";
  switch (decision.dialog) {
    case app::CloseDialog::wait: return "refused, wait dialog";
    case app::CloseDialog::discard: return "refused, discard dialog";
    case app::CloseDialog::none: break;
  }
  return "refused, no dialog";
}

}  // namespace

void GtkShell::route_event(GdkEvent* event, gpointer self_pointer) {
  auto* self = static_cast<GtkShell*>(self_pointer);
  // While a question the page waits on holds the window's input, GTK drops a close request to
  // the window unseen, and the click would do nothing visible: it brings the question forward.
  // The close guard is not asked; its box could not be answered behind the question anyway.
  if (event->type == GDK_DELETE && self->window_ != nullptr &&
      event->any.window == gtk_widget_get_window(self->window_) &&
      present_window_questions(GTK_WINDOW(self->window_))) {
    if (self->trace_) std::fputs("velno-trace: close request: refused, page question in front\n", stderr);
    return;
  }
  gtk_main_do_event(event);
}

gboolean GtkShell::handle_close_request(GtkWidget*, GdkEvent*, gpointer self_pointer) {
  auto* self = static_cast<GtkShell*>(self_pointer);
  const auto guard = self->core_->exit_guard();
  const app::CloseDecision decision = app::handle_close_request(guard);
  if (self->trace_) std::fprintf(stderr, "velno-trace: close request: %s\n", close_outcome(decision));
  if (decision.allow_close) return FALSE;
  if (decision.dialog != app::CloseDialog::none) {
    const bool captured_busy = decision.captured_busy;
    self->dialogs_->show_message(app::close_dialog(captured_busy), [self, captured_busy](bool confirmed) {
      const bool exit = app::confirm_close_answer(self->core_->exit_guard(), confirmed, captured_busy);
      if (self->trace_) {
        std::fprintf(stderr, "velno-trace: close answer: %s, %s\n", confirmed ? "confirmed" : "not confirmed",
                     exit ? "exit" : "window stays");
      }
      if (exit) self->request_exit(app::kExitNormal);
    });
  }
  return TRUE;
}

}  // namespace velno::shell
