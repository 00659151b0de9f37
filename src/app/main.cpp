// Entry point of the desktop application.
#include "shell/main_window.hpp"

int main(int argc, char** argv) { return velno::shell::run_main_window(argc, argv); }
