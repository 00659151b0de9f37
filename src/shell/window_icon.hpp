// The page's icon on the program's windows, so that the task bar and the window switcher show it.
#pragma once

#include "context/frontend_files.hpp"

namespace velno::shell {

// Makes the page's own icon the default icon of every window the program opens. A page without
// it, or an icon that does not decode, leaves the windows without an icon of the program's.
void set_page_icon(const context::FrontendFiles& files);

}  // namespace velno::shell
