// Admission of a page's command call: the resolved access of the one capability "main".
#pragma once

#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace velno::context {

// Where a call comes from, as the serving shell knows it.
struct CallSource {
  std::string_view window_label;  // the window whose page made the call
  bool local_origin = false;      // the page is the application's own, served from the embedded files
};

class CommandAccess {
 public:
  // `allowed` are the command names that the window `main` may call from the local page.
  explicit CommandAccess(std::vector<std::string> allowed);

  // Admits a call of `name` (compared byte for byte) from `source`, or answers
  // "Command " + name + " not allowed by ACL". Any other window, a remote page and any
  // name outside the table are refused alike.
  std::expected<void, std::string> admit(const CallSource& source, std::string_view name) const;

 private:
  std::set<std::string, std::less<>> allowed_;
};

}  // namespace velno::context
