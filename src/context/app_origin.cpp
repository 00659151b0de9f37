// The application's own origin.
#include "context/app_origin.hpp"

namespace velno::context {

bool is_app_address(std::string_view address) {
  if (!address.starts_with(kAppOrigin)) return false;
  const std::string_view rest = address.substr(kAppOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace velno::context
