// Running work on the GTK main thread from any thread.
#include "shell/main_thread.hpp"

#include <glib.h>

namespace velno::shell {

void run_on_main(std::function<void()> work) {
  // Always queued, also from the main thread itself: work asked for inside a command (an exit
  // request) then runs after the command's answer has gone out.
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(work)), [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace velno::shell
