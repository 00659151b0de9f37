// The identifier guard of start-up.
#include "app/startup_guards.hpp"

#include "context/app_config.hpp"

namespace velno::app {

namespace {

constexpr std::string_view kPackagedRefusal =
    "Abertura comercial bloqueada neste ambiente MSIX. Abra o VELNO Vezivud pelo atalho instalado no Windows, "
    "fora do ambiente empacotado (Flatpak ou Snap) que o iniciou. Nenhum banco foi aberto.";
constexpr std::string_view kQaRefusal = "QA bloqueado: identificador comercial ou divergente.";

// Environment values are bytes on Linux; one that is not UTF-8 is treated as unset.
bool valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    std::uint32_t code = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return false;
      code = (code << 6) | (next & 0x3f);
    }
    const std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < minimum[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
    i += length;
  }
  return true;
}

}  // namespace

std::expected<void, std::string> check_application_identifier(std::string_view identifier, bool packaged,
                                                              const platform::EnvironmentLookup& environment) {
  if (identifier == context::kCommercialIdentifier && packaged) return std::unexpected(std::string(kPackagedRefusal));
  const auto expected = environment("VELNO_VEZIVUD_QA_EXPECT_IDENTIFIER");
  if (!expected || !valid_utf8(*expected)) return {};
  if (*expected == identifier && identifier.starts_with(context::kQaIdentifierPrefix)) return {};
  return std::unexpected(std::string(kQaRefusal));
}

}  // namespace velno::app
