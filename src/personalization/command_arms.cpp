// Bridge arms of the personalization commands.
#include "personalization/command_arms.hpp"

#include "personalization/commands.hpp"

namespace velno::personalization::arms {

ArmResult load_personalization(db::DatabaseGuard& guard) {
  // The guard supplies the connection and is held by the caller for the whole call. The command's
  // Answer becomes the arm's result.
  return registers::arms::to_arm_result(personalization::load_personalization(guard.connection()));
}

// The input is moved through to the command, which takes it by value.
ArmResult save_personalization(db::DatabaseGuard& guard, PersonalizationInput&& input) {
  return registers::arms::to_arm_result(personalization::save_personalization(guard.connection(), std::move(input)));
}

}  // namespace velno::personalization::arms
