// The ten-year workshop: a deterministic generator of a complete database (user_version 17) and
// its photo folder, written through ordinary SQL with foreign keys and every trigger on, so the
// data is what the commands themselves could have written.
//
// At scale 1: 50,000 customers, 60,000 vehicles, 300 employees, 80,000 inspections (checklists,
// 200,000 damages, photos with their small JPEG files), 100,000 estimates (150,000 revisions,
// 1.5 M items, decisions, events), 100,000 service orders (1 M tasks, materials, production
// rows, events), 20,000 products (1 M stock movements, purchases, receipts, reservations),
// 100,000 finance titles (1 M entries, payments, transfers, events) and 200,000 appointments.
// The same version and scale give the same bytes on every run.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include <sqlite3.h>

namespace velno::workshop {

// Raise whenever the generated contents change: the cached database is kept per version.
inline constexpr int kGeneratorVersion = 2;

struct WorkshopScale {
  double factor = 1.0;  // 1 is the full workshop; tests use a few thousandths
  // An account's balance guard sums the account's whole ledger on every entry, which makes a
  // million-entry ledger quadratic to write. When set, that one trigger is held to its archive
  // test while the ledger is written, and the balance rule it enforces is then proved over the
  // whole ledger in insertion order (the same rule, the same rows) before its text is restored
  // byte for byte. Small scales keep the trigger itself on.
  bool prove_balances_after = false;
};

struct GeneratedWorkshop {
  std::filesystem::path database;  // <folder>/vezivud.sqlite3
  std::filesystem::path media;     // <folder>/inspection-media
  double seconds = 0;
};

// Writes a workshop into `folder` (created; any earlier vezivud.sqlite3 and inspection-media in
// it are replaced). Answers where it is, or why it could not be written; on failure the folder
// may hold a partial database, which nothing should use.
std::expected<GeneratedWorkshop, std::string> generate_workshop(const std::filesystem::path& folder,
                                                                WorkshopScale scale);

// Call first in a process that will generate a workshop of scale `factor`, before anything uses
// SQLite: the engine's page cache then takes its pages from a region of their own instead of the
// heap, where gigabytes of pages between the engine's short-lived buffers make every later
// allocation slow. Only for such a process: it changes how every connection in it caches.
void prepare_generating_process(double factor);

// Where the full workshop of this generator version is kept under `cache_root`.
std::filesystem::path full_workshop_folder(const std::filesystem::path& cache_root);

// The full workshop kept under `cache_root` in a folder named for kGeneratorVersion, generated
// on first use (into a temporary folder renamed into place, so an interrupted run leaves no
// half-made cache). Answers the folder, or why it could not be made.
std::expected<std::filesystem::path, std::string> cached_full_workshop(const std::filesystem::path& cache_root);

// The balance rule of the account guard over the whole ledger, in insertion order: no account
// that refuses negative balances ever went below zero, and no balance ever passed the bound.
// Answers the number of violating entries (0 for a valid ledger).
std::int64_t ledger_balance_violations(sqlite3* db);

}  // namespace velno::workshop
