// The identifier guard of start-up.
#include "app/startup_guards.hpp"

#include "common/text.hpp"
#include "context/app_config.hpp"

namespace velno::app {

namespace {

constexpr std::string_view kPackagedRefusal =
    "Abertura comercial bloqueada neste sandbox Flatpak ou Snap. Abra o VELNO Vezivud pelo lançador do aplicativo, "
    "fora do ambiente empacotado (Flatpak ou Snap) que o iniciou. Nenhum banco foi aberto.";
constexpr std::string_view kQaRefusal = "QA bloqueado: identificador comercial ou divergente.";

}  // namespace

std::expected<void, std::string> check_application_identifier(std::string_view identifier, bool packaged,
                                                              const platform::EnvironmentLookup& environment) {
  if (identifier == context::kCommercialIdentifier && packaged) return std::unexpected(std::string(kPackagedRefusal));
  const auto expected = environment("VELNO_VEZIVUD_QA_EXPECT_IDENTIFIER");
  // Environment values are bytes on Linux; one that is not UTF-8 is treated as unset.
  if (!expected || !is_valid_utf8(*expected)) return {};
  if (*expected == identifier && context::is_qa_identifier(identifier)) return {};
  return std::unexpected(std::string(kQaRefusal));
}

}  // namespace velno::app
