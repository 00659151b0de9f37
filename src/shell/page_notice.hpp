// The bar above the page in which the window itself speaks: what became of the page when its
// process ended. Hidden until there is something to say; it never takes the keyboard from the page.
#pragma once

#include <gtk/gtk.h>

#include <string>
#include <string_view>

namespace velno::shell {

enum class NoticeKind {
  warning,  // the user may close the bar once read
  error,    // stays: the window cannot go on
};

class PageNotice {
 public:
  // A traced run writes "velno-trace: notice drawn: TEXT" to standard error once the bar has
  // drawn a text it was given.
  explicit PageNotice(bool trace);
  PageNotice(const PageNotice&) = delete;
  PageNotice& operator=(const PageNotice&) = delete;

  GtkWidget* widget() const { return bar_; }

  // Shows `text` in place of what the bar said before. Main thread.
  void show(std::string_view text, NoticeKind kind);

 private:
  static gboolean on_draw(GtkWidget* bar, cairo_t* cairo, gpointer self);

  bool trace_;
  bool drawn_ = true;  // the text shown has been drawn (traced runs only)
  std::string text_;
  GtkWidget* bar_ = nullptr;
  GtkWidget* label_ = nullptr;
};

}  // namespace velno::shell
