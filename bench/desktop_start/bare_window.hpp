// The window of the bare desktop benchmarks: a GTK window of the application's size holding a
// WebKitGTK view that loads `address`, run until a handler quits the loop.
#pragma once

#include <webkit2/webkit2.h>

namespace velno::bench {

// Takes over `content`.
inline void run_bare_window(WebKitWebContext* context, WebKitUserContentManager* content, const char* address) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 900);
  GtkWidget* view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
  gtk_main();
}

}  // namespace velno::bench
