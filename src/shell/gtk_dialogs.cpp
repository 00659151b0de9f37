// The native dialogs with GTK, always run on the main thread.
#include "shell/gtk_dialogs.hpp"

#include <gtk/gtk.h>

#include <cassert>
#include <cstdio>
#include <future>
#include <vector>

#include "app/fatal_report.hpp"
#include "shell/main_thread.hpp"

namespace velno::shell {

namespace {

// Marks the boxes of questions the window waits on (shown `over_main_window`).
constexpr const char* kWindowQuestion = "velno-window-question";

// The program's boxes on screen, oldest first: its shown toplevel windows other than
// `main_window` (menus and pop-ups are not toplevel windows).
std::vector<GtkWindow*> shown_boxes(GtkWindow* main_window) {
  std::vector<GtkWindow*> boxes;
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (window != main_window && gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL &&
        gtk_widget_get_visible(GTK_WIDGET(window))) {
      boxes.push_back(window);
    }
  }
  g_list_free(toplevels);
  return boxes;
}

GtkMessageType message_type(platform::MessageKind kind) {
  switch (kind) {
    case platform::MessageKind::warning: return GTK_MESSAGE_WARNING;
    case platform::MessageKind::error: return GTK_MESSAGE_ERROR;
    case platform::MessageKind::information: break;
  }
  return GTK_MESSAGE_INFO;
}

// The place a chooser accepted: its local path, or, for a place without one, its address (not
// an absolute path, so the caller can tell it apart).
std::filesystem::path chosen_place(GtkFileChooser* chooser) {
  std::filesystem::path place;
  if (GFile* file = gtk_file_chooser_get_file(chooser)) {
    gchar* local = g_file_get_path(file);
    gchar* text = local != nullptr ? local : g_file_get_uri(file);
    if (text != nullptr) place = text;
    g_free(text);
    g_object_unref(file);
  }
  return place;
}

// "*.pdf" matching in any case: "*.[pP][dD][fF]".
std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      pattern += c;
      continue;
    }
    const char lower = static_cast<char>(c | 0x20);
    pattern += {'[', lower, static_cast<char>(lower - 'a' + 'A'), ']'};
  }
  return pattern;
}

using PathPromise = std::promise<std::optional<std::filesystem::path>>;

// Where a chooser opens: the user's documents folder, else the home folder; never the process's
// working folder (with `make run`, the source checkout).
std::string starting_folder() {
  const gchar* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  if (documents != nullptr && g_file_test(documents, G_FILE_TEST_IS_DIR)) return documents;
  return g_get_home_dir();
}

// For the test trace: once the file chooser over `owner` has drawn its first frame, tells what
// its focused field holds, so that a desktop script types into it only then and reads that it
// holds the proposed name. Without a portal (always under the tests' bare X server) GTK shows
// the chooser as a dialog of its own among the toplevels; a portal's chooser is not told.
void trace_when_drawn(GtkWindow* owner) {
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* item = toplevels; item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    if (!GTK_IS_FILE_CHOOSER_DIALOG(window) || !gtk_widget_get_visible(GTK_WIDGET(window)) ||
        gtk_window_get_transient_for(window) != owner) {
      continue;
    }
    auto* handler = new gulong(0);
    *handler = g_signal_connect_data(
        window, "draw",
        G_CALLBACK(+[](GtkWidget* self, cairo_t*, gpointer data) -> gboolean {
          GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(self));
          std::fprintf(stderr, "velno-trace: file chooser drawn, focused field: %s\n",
                       focus != nullptr && GTK_IS_ENTRY(focus) ? gtk_entry_get_text(GTK_ENTRY(focus)) : "(none)");
          g_signal_handler_disconnect(self, *static_cast<gulong*>(data));
          return FALSE;
        }),
        handler, +[](gpointer data, GClosure*) { delete static_cast<gulong*>(data); },
        G_CONNECT_AFTER);
  }
  g_list_free(toplevels);
}

}  // namespace

void GtkDialogs::show_message(platform::MessageDialog dialog, std::function<void(bool confirmed)> on_answer) {
  run_on_main([this, dialog = std::move(dialog), on_answer = std::move(on_answer)] {
    const bool two_buttons = dialog.affirmative_label && dialog.cancel_label;
    // No owner window: the page stays usable while the question shows. A question the page
    // waits on stays over the window instead, which cannot be used meanwhile anyway.
    GtkWindow* owner = dialog.over_main_window ? owner_() : nullptr;
    const auto flags = static_cast<GtkDialogFlags>(GTK_DIALOG_DESTROY_WITH_PARENT | (owner ? GTK_DIALOG_MODAL : 0));
    GtkWidget* box = gtk_message_dialog_new(owner, flags, message_type(dialog.kind),
                                            two_buttons ? GTK_BUTTONS_NONE : GTK_BUTTONS_OK, "%s",
                                            dialog.message.c_str());
    gtk_window_set_title(GTK_WINDOW(box), dialog.title.c_str());
    if (owner) g_object_set_data(G_OBJECT(box), kWindowQuestion, GINT_TO_POINTER(1));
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

std::optional<std::filesystem::path> GtkDialogs::run_chooser(GtkFileChooserAction action, const char* title,
                                                             const char* accept_label,
                                                             std::function<void(GtkFileChooser*)> configure) {
  assert(g_main_context_is_owner(g_main_context_default()) == FALSE && "file dialogs never run on the main thread");
  auto answer = std::make_shared<PathPromise>();
  auto future = answer->get_future();
  run_on_main([this, answer, action, title = std::string(title), accept_label, configure = std::move(configure)] {
    // Shown without a nested main loop: the window keeps serving the page's calls while the
    // user chooses, and a close request can still end the program. The buttons are named here,
    // so that they read Portuguese whatever the system's language.
    GtkFileChooserNative* chooser =
        gtk_file_chooser_native_new(title.c_str(), owner_(), action, accept_label, "_Cancelar");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), starting_folder().c_str());
    configure(GTK_FILE_CHOOSER(chooser));
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkNativeDialog* self, gint response, gpointer data) {
          auto& promise = *static_cast<std::shared_ptr<PathPromise>*>(data);
          std::optional<std::filesystem::path> chosen;
          if (response == GTK_RESPONSE_ACCEPT) chosen = chosen_place(GTK_FILE_CHOOSER(self));
          promise->set_value(std::move(chosen));
          // Released once the emission is over.
          run_on_main([self] { g_object_unref(self); });
        }),
        new std::shared_ptr<PathPromise>(answer),
        +[](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<PathPromise>*>(data); }, G_CONNECT_DEFAULT);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    if (trace_) trace_when_drawn(owner_());
  });
  // A chooser destroyed without an answer breaks the promise: the job then does not complete
  // and its command answers its failure text.
  return future.get();
}

std::optional<std::filesystem::path> GtkDialogs::save_file(const platform::SaveFileDialog& dialog) {
  return run_chooser(GTK_FILE_CHOOSER_ACTION_SAVE, "Salvar arquivo", "_Salvar", [dialog](GtkFileChooser* chooser) {
    // Replacing an existing file loses it: the user confirms first.
    gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    gtk_file_chooser_set_current_name(chooser, dialog.proposed_name.c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, dialog.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, any_case_pattern(dialog.filter_extension).c_str());
    gtk_file_chooser_add_filter(chooser, filter);
  });
}

std::optional<std::filesystem::path> GtkDialogs::pick_folder(const platform::FolderDialog& dialog) {
  return run_chooser(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, dialog.title.c_str(), "_Selecionar", [](GtkFileChooser*) {});
}

bool present_window_questions(GtkWindow* main_window) {
  bool presented = false;
  for (GtkWindow* box : shown_boxes(main_window)) {
    if (g_object_get_data(G_OBJECT(box), kWindowQuestion) == nullptr) continue;
    gtk_window_present(box);
    presented = true;
  }
  return presented;
}

void present_boxes(GtkWindow* main_window) {
  for (GtkWindow* box : shown_boxes(main_window)) gtk_window_present(box);
}

void show_fatal_message(const std::string& report) {
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s",
                                          report.c_str());
  gtk_window_set_title(GTK_WINDOW(box), std::string(app::kFatalCaption).c_str());
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace velno::shell
