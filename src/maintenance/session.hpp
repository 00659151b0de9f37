// `Session`: the managed state of the maintenance commands. It will hold the current restore
// selection (replaced by each new selection, consumed when a restore is prepared); start-up
// registers it empty. Taken before `Database` by work that needs both.
#pragma once

#include <mutex>

namespace velno::maintenance {

struct Session {
  std::mutex mutex;
};

}  // namespace velno::maintenance
