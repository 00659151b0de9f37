// GTK 3 window with a WebKitGTK 4.1 web view.
#include "shell/main_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace velno::shell {

// The local copies of argc and argv are what gtk_init_check may trim of the options GTK takes for
// itself; when no display can be opened it returns false, and the message and exit code 1 follow
// before any widget exists.
int run_main_window(int argc, char** argv) {
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("VELNO Vezivud: nenhuma tela disponível (defina DISPLAY ou use xvfb-run).\n", stderr);
    return 1;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "VELNO Vezivud");
  gtk_window_set_default_size(GTK_WINDOW(window), 1360, 900);
  // Only the minimum is set; a null widget applies the hints to the window itself, and the default
  // 1360 by 900 lies above the 900 by 650 floor.
  GdkGeometry minimum{};
  minimum.min_width = 900;
  minimum.min_height = 650;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &minimum, GDK_HINT_MIN_SIZE);

  GtkWidget* view = webkit_web_view_new();
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(view),
                            "<!doctype html><html lang=\"pt-BR\"><body><h1>VELNO Vezivud</h1></body></html>",
                            nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  // Closing the window destroys it, destroy ends gtk_main, and the function then returns 0.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

}  // namespace velno::shell
