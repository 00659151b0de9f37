// The personalization commands as the bridge's arms call them, under the held database lock.
#pragma once

#include "db/lock.hpp"
#include "personalization/records.hpp"
#include "registers/command_arms.hpp"

namespace velno::personalization::arms {

using registers::arms::ArmResult;

ArmResult load_personalization(db::DatabaseGuard& guard);
ArmResult save_personalization(db::DatabaseGuard& guard, PersonalizationInput&& input);

}  // namespace velno::personalization::arms
