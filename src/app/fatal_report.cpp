// The fatal start-up report.
#include "app/fatal_report.hpp"

namespace velno::app {

std::string compose_fatal_report(std::string_view error) {
  return "Inicialização interrompida.\n\n" + std::string(error) +
         "\n\nConsulte o suporte antes de manipular a pasta de dados.";
}

}  // namespace velno::app
