// What a register or personalization command body answers: a JSON value written with its
// keys in declaration order, or one Portuguese sentence.
#pragma once

#include <nlohmann/json.hpp>

#include <expected>
#include <string>

namespace velno::registers {

using Json = nlohmann::ordered_json;
using Answer = std::expected<Json, std::string>;

}  // namespace velno::registers
