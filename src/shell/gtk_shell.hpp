// The desktop shell on Linux: single instance, GTK 3 window `main` with its web view, native
// dialogs, the close guard on the window's close request, and the event loop.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "app/core_application.hpp"
#include "app/start_application.hpp"
#include "platform/environment.hpp"
#include "platform/single_instance.hpp"
#include "shell/app_web_view.hpp"

namespace velno::shell {

class GtkShell final : public app::DesktopShell {
 public:
  GtkShell(int argc, char** argv);
  ~GtkShell() override;

  std::expected<app::ShellBuild, std::string> build(const context::ApplicationContext& context) override;
  int run() override;
  void show_startup_failure(const std::string& report) override;

 private:
  void on_ready();
  // Shows the window after a successful setup; after a refused one, offers to cancel a prepared
  // restore of which nothing was applied (then sets up again), else reports and ends.
  void start_or_refuse(std::expected<std::filesystem::path, std::string> started);
  // Ends a refused start, showing `report` first when there is one.
  void refuse_start(const std::optional<std::string>& report);
  // The hand-over: shows and raises the window once started, then the boxes still open above it.
  void focus_main_window();
  void request_exit(int code);
  // Every event of the display passes here on its way to GTK.
  static void route_event(GdkEvent* event, gpointer self);
  static gboolean handle_close_request(GtkWidget* window, GdkEvent* event, gpointer self);

  int argc_;
  char** argv_;
  bool gtk_ready_ = false;
  bool started_ = false;  // the start-up hook succeeded and the window shows
  bool trace_ = false;
  platform::EnvironmentLookup test_overrides_;  // empty unless this is a QA build
  int exit_code_ = app::kExitNormal;
  std::string bridge_key_;
  std::unique_ptr<platform::SingleInstance> instance_;
  std::unique_ptr<platform::NativeDialogs> dialogs_;
  std::unique_ptr<app::CoreApplication> core_;
  std::unique_ptr<AppWebView> web_view_;
  GtkWidget* window_ = nullptr;
};

}  // namespace velno::shell
