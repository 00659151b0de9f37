// The application's own origin: the scheme under which the desktop serves the embedded page.
#pragma once

#include <string_view>

namespace velno::context {

inline constexpr std::string_view kAppScheme = "velno";
inline constexpr std::string_view kAppOrigin = "velno://app";
inline constexpr std::string_view kAppPage = "velno://app/index.html";

// True for an address of the application's own page and files ("velno://app" or anything
// below "velno://app/"); false for every other address (files dropped on the window, links
// to the web, other hosts of the scheme), which the window must never navigate to.
bool is_app_address(std::string_view address);

}  // namespace velno::context
