// The page's icon on the program's windows (see window_icon.hpp).
#include "shell/window_icon.hpp"

#include <gtk/gtk.h>

#include <string_view>

namespace velno::shell {

namespace {
// The icon the page itself names in its head.
constexpr std::string_view kPageIcon = "/velno-oficina-icon.png";
}  // namespace

void set_page_icon(const context::FrontendFiles& files) {
  const auto bytes = files.read(kPageIcon);
  if (!bytes) return;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  const bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes->data()), bytes->size(), &error);
  g_clear_error(&error);
  // A loader is closed whatever the write gave, or it complains when released.
  const bool closed = gdk_pixbuf_loader_close(loader, &error);
  g_clear_error(&error);
  if (written && closed) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(icon);
  }
  g_object_unref(loader);
}

}  // namespace velno::shell
