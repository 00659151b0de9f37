// The written forms of the workshop identity.
#pragma once

#include <nlohmann/json.hpp>

#include "registers/records.hpp"

namespace velno::registers {

// {name, phone, email, address, logo} in this order; logo null when absent.
nlohmann::ordered_json serialize_workshop(const Workshop& workshop);

// The same five keys as a plain (key-sorted) object for identity snapshots, which are written
// with their keys in ascending order: address, email, logo, name, phone.
nlohmann::json workshop_to_value(const Workshop& workshop);

}  // namespace velno::registers
