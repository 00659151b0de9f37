// The fatal start-up report: what the user (and standard error) is told when start-up stops.
#pragma once

#include <string>
#include <string_view>

#include "platform/native_dialogs.hpp"

namespace velno::app {

inline constexpr std::string_view kFatalCaption = "VELNO Vezivud — inicialização interrompida";

// "Inicialização interrompida.", an empty line, `error` unchanged, an empty line,
// "Consulte o suporte antes de manipular a pasta de dados." — no final line feed.
std::string compose_fatal_report(std::string_view error);

// The fatal report of a start stopped by a prepared restore of which nothing was applied yet:
// it offers to cancel the preparation ("Cancelar restauração preparada") or to close.
platform::MessageDialog refused_restore_dialog(const std::string& report);

}  // namespace velno::app
