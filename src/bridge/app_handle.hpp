// The application handle a command receives from the window that made the call (parameter
// `app`). The desktop shell implements it; tests and the browser test host supply their own.
#pragma once

#include "platform/native_dialogs.hpp"

namespace velno::bridge {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Asks the application to end with `code` once the current call has been answered.
  virtual void request_exit(int code) = 0;
  // The native dialogs (with their test overrides), for the jobs that ask the user.
  virtual platform::NativeDialogs& dialogs() = 0;
};

}  // namespace velno::bridge
