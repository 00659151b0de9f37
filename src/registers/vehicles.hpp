// Vehicle commands: save (insert or update by id) and the archive toggle.
#pragma once

#include <sqlite3.h>

#include "registers/answer.hpp"
#include "registers/records.hpp"

namespace velno::registers {

// Validates and normalises the record (plate in upper case without separators), resolves its
// id and writes it with one statement; answers the id as a JSON string. A refusal (rule,
// unknown id, unknown or archived owner, archived vehicle, plate already used, database
// failure) answers its sentence and leaves the table unchanged.
Answer save_vehicle(VehicleInput input, sqlite3* db);

// Archives (keeping the first archive instant) or restores the vehicle with exactly this id;
// answers null. Restoring needs an active owner. Refusals change nothing.
Answer set_vehicle_archived(const ArchiveInput& input, sqlite3* db);

}  // namespace velno::registers
