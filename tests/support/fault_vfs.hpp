// A SQLite VFS for tests that wraps the default one and fails one chosen file operation: the Nth
// write, sync or truncate answers an I/O error or "disk full", as a failing disk would.
#pragma once

namespace velno::test {

enum class FaultOperation { write, sync, truncate };

// While an instance lives, the wrapper is SQLite's default VFS, so every connection opened
// meanwhile (the application's own open included) goes through it; the previous default comes
// back when it ends. Not thread-safe against another instance: one at a time.
class FaultVfs {
 public:
  FaultVfs();
  ~FaultVfs();
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;

  // From now on the `nth` (1-based) `operation` on any file answers `error`; every later call
  // of that operation fails too until disarm(), as a full or broken disk keeps failing.
  void arm(FaultOperation operation, int nth, int error);
  void disarm();
  // Whether the armed fault was reached since arm().
  bool fired() const;
};

}  // namespace velno::test
