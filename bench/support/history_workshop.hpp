// A large workshop database for the record-history benchmarks: one fleet customer with about
// 100,000 history rows across its vehicles, among thousands of ordinary customers.
#pragma once

#include <filesystem>
#include <string>

namespace velno::bench {

inline constexpr auto kFleetCustomer = "cf000000-0000-4000-8000-000000000001";
inline constexpr auto kFleetVehicle = "af000000-0000-4000-8000-000000000001";   // ~2,000 rows
inline constexpr auto kSmallCustomer = "c0000000-0000-4000-8000-000000000007";  // ~22 rows
inline constexpr auto kSmallVehicle = "ae000000-0000-4000-8000-000000000007";

// The path of the generated database, building it first when it is missing (a few tens of
// seconds; the file is kept in the temporary folder between runs). Ends the process with a
// message on failure: a benchmark without its data has nothing to measure.
std::filesystem::path history_workshop_database();

}  // namespace velno::bench
