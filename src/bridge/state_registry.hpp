// The managed states shared by all commands (`Database`, `Session`, `ExitGuard`), registered by
// the start-up sequence and looked up by type by the command arms.
#pragma once

#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>

namespace velno::bridge {

class StateRegistry {
 public:
  // Registers the state of type T. A second registration of the same type is ignored and
  // answers false, so a state, once served, never changes under a running command.
  template <class T>
  bool manage(std::shared_ptr<T> state) {
    std::unique_lock lock(mutex_);
    return states_.emplace(std::type_index(typeid(T)), std::shared_ptr<void>(std::move(state))).second;
  }

  // The registered state of type T, or null.
  template <class T>
  std::shared_ptr<T> find() const {
    std::shared_lock lock(mutex_);
    const auto it = states_.find(std::type_index(typeid(T)));
    return it == states_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }

 private:
  mutable std::shared_mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> states_;
};

// "state not managed for field `<key>` on command `<command>`. You must call `.manage()`
// before using this command" — `key` is the parameter's name: `store`, `db` or `guard`.
std::string missing_state_text(std::string_view key, std::string_view command);

}  // namespace velno::bridge
