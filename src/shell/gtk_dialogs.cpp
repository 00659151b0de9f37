// The native dialogs with GTK, always run on the main thread.
#include "shell/gtk_dialogs.hpp"

#include <gtk/gtk.h>

#include <cassert>
#include <future>

#include "app/fatal_report.hpp"
#include "shell/main_thread.hpp"

namespace velno::shell {

namespace {

GtkMessageType message_type(platform::MessageKind kind) {
  switch (kind) {
    case platform::MessageKind::warning: return GTK_MESSAGE_WARNING;
    case platform::MessageKind::error: return GTK_MESSAGE_ERROR;
    case platform::MessageKind::information: break;
  }
  return GTK_MESSAGE_INFO;
}

// Runs a blocking GTK chooser on the main thread and waits for its answer on the caller's.
std::optional<std::filesystem::path> run_chooser(std::function<std::optional<std::filesystem::path>()> chooser) {
  assert(g_main_context_is_owner(g_main_context_default()) == FALSE && "file dialogs never run on the main thread");
  auto answer = std::make_shared<std::promise<std::optional<std::filesystem::path>>>();
  auto future = answer->get_future();
  run_on_main([answer, chooser = std::move(chooser)] { answer->set_value(chooser()); });
  return future.get();
}

std::optional<std::filesystem::path> chosen_file(GtkFileChooserNative* chooser) {
  std::optional<std::filesystem::path> chosen;
  if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
    if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser))) {
      chosen = std::filesystem::path(name);
      g_free(name);
    }
  }
  g_object_unref(chooser);
  return chosen;
}

}  // namespace

void GtkDialogs::show_message(platform::MessageDialog dialog, std::function<void(bool confirmed)> on_answer) {
  run_on_main([dialog = std::move(dialog), on_answer = std::move(on_answer)] {
    const bool two_buttons = dialog.affirmative_label && dialog.cancel_label;
    // No owner window: the page stays usable while the question shows.
    GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_DESTROY_WITH_PARENT, message_type(dialog.kind),
                                            two_buttons ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s",
                                            dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), dialog.title.c_str());
    if (two_buttons) {
      gtk_dialog_add_button(GTK_DIALOG(box), dialog.cancel_label->c_str(), GTK_RESPONSE_CANCEL);
      gtk_dialog_add_button(GTK_DIALOG(box), dialog.affirmative_label->c_str(), GTK_RESPONSE_ACCEPT);
    }
    auto* callback = new std::function<void(bool)>(on_answer);
    g_signal_connect_data(
        box, "response",
        G_CALLBACK(+[](GtkDialog* self, gint response, gpointer data) {
          const bool confirmed = response == GTK_RESPONSE_OK || response == GTK_RESPONSE_ACCEPT;
          auto* answer = static_cast<std::function<void(bool)>*>(data);
          gtk_widget_destroy(GTK_WIDGET(self));
          (*answer)(confirmed);
        }),
        callback, +[](gpointer data, GClosure*) { delete static_cast<std::function<void(bool)>*>(data); },
        G_CONNECT_DEFAULT);
    gtk_widget_show(box);
  });
}

std::optional<std::filesystem::path> GtkDialogs::save_file(const platform::SaveFileDialog& dialog) {
  return run_chooser([dialog] {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(dialog.title.c_str(), nullptr,
                                                                GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), dialog.proposed_name.c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, dialog.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, dialog.filter_pattern.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    return chosen_file(chooser);
  });
}

std::optional<std::filesystem::path> GtkDialogs::pick_folder(const platform::FolderDialog& dialog) {
  return run_chooser([dialog] {
    return chosen_file(gtk_file_chooser_native_new(dialog.title.c_str(), nullptr,
                                                   GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr));
  });
}

void show_fatal_message(const std::string& report) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                          report.c_str());
  gtk_window_set_title(GTK_WINDOW(box), std::string(app::kFatalCaption).c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace velno::shell
