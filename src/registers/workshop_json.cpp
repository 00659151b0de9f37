// Workshop identity to JSON.
#include "registers/workshop_json.hpp"

namespace velno::registers {

// Builds an insertion-ordered object, so the keys leave in the order written here; an absent logo
// is written as an explicit null, so every key is always present.
nlohmann::ordered_json serialize_workshop(const Workshop& workshop) {
  nlohmann::ordered_json value = nlohmann::ordered_json::object();
  value["name"] = workshop.name;
  value["phone"] = workshop.phone;
  value["email"] = workshop.email;
  value["address"] = workshop.address;
  value["logo"] = workshop.logo ? nlohmann::ordered_json(*workshop.logo) : nlohmann::ordered_json(nullptr);
  return value;
}

nlohmann::json workshop_to_value(const Workshop& workshop) {
  // Each inner pair has a string first, so nlohmann builds an object rather than an array.
  return {{"name", workshop.name},
          {"phone", workshop.phone},
          {"email", workshop.email},
          {"address", workshop.address},
          {"logo", workshop.logo ? nlohmann::json(*workshop.logo) : nlohmann::json(nullptr)}};
}

}  // namespace velno::registers
