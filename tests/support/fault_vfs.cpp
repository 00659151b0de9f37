// The failing-disk VFS (see fault_vfs.hpp): each file keeps the default VFS's file object right
// after its own header, and every method passes through to it unless the armed fault says no.
#include "support/fault_vfs.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace velno::test {
namespace {

// One fault can be armed at a time, shared by every file opened through the wrapper. `armed`,
// `seen` and `fired` are atomic because SQLite may call the methods from other threads. The plain
// fields are written only while `armed` is false.
struct Fault {
  std::atomic<bool> armed{false};
  FaultOperation operation{};
  int nth = 0;
  int error = SQLITE_IOERR;
  std::atomic<int> seen{0};
  std::atomic<bool> fired{false};
};
Fault fault;

// `base` is the VFS that was the default when FaultVfs was built. `wrapper` is its copy with xOpen
// replaced.
sqlite3_vfs* base = nullptr;
sqlite3_vfs wrapper{};

// SQLite allocates szOsFile bytes per open file. The wrapper's own header comes first, and the
// base VFS's file object sits immediately after it, which is where real() points.
struct File {
  sqlite3_file header;
  sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
File* as_file(sqlite3_file* file) { return reinterpret_cast<File*>(file); }

// Whether this call of `operation` fails; counts it when the fault is armed for it.
bool should_fail(FaultOperation operation) {
  // Only calls of the armed operation are counted. A call fails once the count reaches `nth`, and
  // so does every later one until disarm. With nth 3, the first two writes pass (counts 1 and 2
  // are below 3), and the third and later writes fail. An nth of 0 or 1 fails the first call.
  if (!fault.armed.load() || fault.operation != operation) return false;
  if (fault.seen.fetch_add(1) + 1 < fault.nth) return false;
  fault.fired = true;
  return true;
}

// Close, read, size, lock, shm and fetch calls always pass through, because only write, truncate
// and sync consult the fault.
int close_file(sqlite3_file* file) {
  const int rc = as_file(file)->real()->pMethods->xClose(as_file(file)->real());
  return rc;
}
int read_file(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
  return as_file(file)->real()->pMethods->xRead(as_file(file)->real(), buffer, amount, offset);
}
int write_file(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
  if (should_fail(FaultOperation::write)) return fault.error;
  return as_file(file)->real()->pMethods->xWrite(as_file(file)->real(), buffer, amount, offset);
}
int truncate_file(sqlite3_file* file, sqlite3_int64 size) {
  if (should_fail(FaultOperation::truncate)) return fault.error;
  return as_file(file)->real()->pMethods->xTruncate(as_file(file)->real(), size);
}
int sync_file(sqlite3_file* file, int flags) {
  if (should_fail(FaultOperation::sync)) return fault.error;
  return as_file(file)->real()->pMethods->xSync(as_file(file)->real(), flags);
}
int file_size(sqlite3_file* file, sqlite3_int64* size) {
  return as_file(file)->real()->pMethods->xFileSize(as_file(file)->real(), size);
}
int lock_file(sqlite3_file* file, int level) { return as_file(file)->real()->pMethods->xLock(as_file(file)->real(), level); }
int unlock_file(sqlite3_file* file, int level) {
  return as_file(file)->real()->pMethods->xUnlock(as_file(file)->real(), level);
}
int check_lock(sqlite3_file* file, int* out) {
  return as_file(file)->real()->pMethods->xCheckReservedLock(as_file(file)->real(), out);
}
int file_control(sqlite3_file* file, int op, void* argument) {
  return as_file(file)->real()->pMethods->xFileControl(as_file(file)->real(), op, argument);
}
int sector_size(sqlite3_file* file) { return as_file(file)->real()->pMethods->xSectorSize(as_file(file)->real()); }
int device_characteristics(sqlite3_file* file) {
  return as_file(file)->real()->pMethods->xDeviceCharacteristics(as_file(file)->real());
}
int shm_map(sqlite3_file* file, int region, int size, int extend, void volatile** out) {
  return as_file(file)->real()->pMethods->xShmMap(as_file(file)->real(), region, size, extend, out);
}
int shm_lock(sqlite3_file* file, int offset, int n, int flags) {
  return as_file(file)->real()->pMethods->xShmLock(as_file(file)->real(), offset, n, flags);
}
void shm_barrier(sqlite3_file* file) { as_file(file)->real()->pMethods->xShmBarrier(as_file(file)->real()); }
int shm_unmap(sqlite3_file* file, int remove) {
  return as_file(file)->real()->pMethods->xShmUnmap(as_file(file)->real(), remove);
}
int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
  return as_file(file)->real()->pMethods->xFetch(as_file(file)->real(), offset, amount, out);
}
int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
  return as_file(file)->real()->pMethods->xUnfetch(as_file(file)->real(), offset, page);
}

// A version 3 method table, so the shm and fetch entries are included, listed in the field order
// of sqlite3_io_methods.
const sqlite3_io_methods methods{3,         close_file,   read_file,   write_file,  truncate_file,   sync_file,
                                 file_size, lock_file,    unlock_file, check_lock,  file_control,    sector_size,
                                 device_characteristics,  shm_map,     shm_lock,    shm_barrier,     shm_unmap,
                                 fetch,     unfetch};

// pMethods starts null so that if the base open fails without a file object, SQLite sees nothing
// to close. The wrapper's methods are installed only when the base set its own. Opens never fail
// by fault.
int open_file(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
  File* wrapped = as_file(file);
  wrapped->header.pMethods = nullptr;
  const int rc = base->xOpen(base, name, wrapped->real(), flags, out_flags);
  if (wrapped->real()->pMethods != nullptr) wrapped->header.pMethods = &methods;
  return rc;
}

}  // namespace

// szOsFile grows by the header so that File::real() stays inside the allocation. Passing 1 to
// sqlite3_vfs_register makes the wrapper the default VFS for every later open.
FaultVfs::FaultVfs() {
  base = sqlite3_vfs_find(nullptr);
  wrapper = *base;
  wrapper.zName = "velno-faults";
  wrapper.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
  wrapper.xOpen = open_file;
  wrapper.pNext = nullptr;
  sqlite3_vfs_register(&wrapper, 1);
}

// Disarms first, then restores `base` as the default, so connections opened afterwards no longer
// go through the wrapper.
FaultVfs::~FaultVfs() {
  disarm();
  sqlite3_vfs_unregister(&wrapper);
  sqlite3_vfs_register(base, 1);
}

// Disarmed while the fields change, so a concurrent should_fail never sees a half-set fault. The
// counter and `fired` restart from zero for each arming.
void FaultVfs::arm(FaultOperation operation, int nth, int error) {
  fault.armed = false;
  fault.operation = operation;
  fault.nth = nth;
  fault.error = error;
  fault.seen = 0;
  fault.fired = false;
  fault.armed = true;
}

void FaultVfs::disarm() { fault.armed = false; }

// True once any call has failed since the last arm.
bool FaultVfs::fired() const { return fault.fired.load(); }

}  // namespace velno::test
