// Entry point of the desktop application.
#include "app/start_application.hpp"
#include "shell/gtk_shell.hpp"

int main(int argc, char** argv) {
  velno::shell::GtkShell shell(argc, argv);
  return velno::app::start_application(shell);
}
