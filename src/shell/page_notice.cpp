// The bar above the page in which the window itself speaks (see page_notice.hpp).
#include "shell/page_notice.hpp"

#include <cstdio>

namespace velno::shell {

PageNotice::PageNotice(bool trace) : trace_(trace) {
  bar_ = gtk_info_bar_new();
  // Shown only by show(), not with the rest of the window.
  gtk_widget_set_no_show_all(bar_, TRUE);
  label_ = gtk_label_new(nullptr);
  gtk_label_set_line_wrap(GTK_LABEL(label_), TRUE);
  gtk_label_set_xalign(GTK_LABEL(label_), 0);
  gtk_container_add(GTK_CONTAINER(gtk_info_bar_get_content_area(GTK_INFO_BAR(bar_))), label_);
  gtk_widget_show(label_);
  g_signal_connect(bar_, "response", G_CALLBACK(+[](GtkInfoBar* bar, int, gpointer) { gtk_widget_hide(GTK_WIDGET(bar)); }),
                   nullptr);
  // The draw hook exists only in traced runs, and drawn_ starts true, so nothing is written before
  // the first show().
  if (trace_) g_signal_connect_after(label_, "draw", G_CALLBACK(&PageNotice::on_draw), this);
}

void PageNotice::show(std::string_view text, NoticeKind kind) {
  text_.assign(text);
  // Clearing the flag rearms the trace: the next draw of this text writes one line, later redraws
  // of it none.
  drawn_ = false;
  gtk_label_set_text(GTK_LABEL(label_), text_.c_str());
  gtk_info_bar_set_message_type(GTK_INFO_BAR(bar_), kind == NoticeKind::error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING);
  // Only a warning can be closed by the user; an error bar has no close button and stays.
  gtk_info_bar_set_show_close_button(GTK_INFO_BAR(bar_), kind == NoticeKind::warning);
  gtk_widget_show(bar_);
}

gboolean PageNotice::on_draw(GtkWidget*, cairo_t*, gpointer self_pointer) {
  auto* self = static_cast<PageNotice*>(self_pointer);
  if (!self->drawn_) {
    self->drawn_ = true;
    std::fprintf(stderr, "velno-trace: notice drawn: %s\n", self->text_.c_str());
  }
  // FALSE lets the label's own drawing go on; the hook only watches.
  return FALSE;
}

}  // namespace velno::shell
