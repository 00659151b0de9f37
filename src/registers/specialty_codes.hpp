// The ten workshop specialty codes, in their fixed order (the schema's check lists them too).
#pragma once

#include <algorithm>
#include <array>
#include <string_view>

namespace velno::registers {

inline constexpr std::array<std::string_view, 10> kSpecialtyCodes{
    "mechanical", "engine", "brakes", "electrical", "ac", "bodywork", "paint", "tires", "maintenance", "multiservice"};

inline bool is_specialty_code(std::string_view code) {
  return std::ranges::find(kSpecialtyCodes, code) != kSpecialtyCodes.end();
}

}  // namespace velno::registers
