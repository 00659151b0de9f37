// Personalization draft rules, in their fixed order; the first failure is the answer.
#include "personalization/validation.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "common/text.hpp"
#include "personalization/builtin_catalog.hpp"
#include "registers/specialty_codes.hpp"
#include "registers/validation.hpp"

namespace velno::personalization {

namespace {

using Check = std::expected<void, std::string>;

// Several rules share these sentences, so a caller cannot tell which of them failed.
constexpr auto kPreferencesInvalid = "Preferências inválidas.";
constexpr auto kServiceInvalid = "Serviço inválido ou duplicado.";

// The views point into the entries' own strings and are valid only as long as those entries live.
std::vector<std::string_view> codes_of(const auto& entries) {
  std::vector<std::string_view> codes;
  for (const auto& entry : entries) codes.push_back(entry.code);
  return codes;
}

bool contains(std::span<const std::string_view> codes, std::string_view code) {
  return std::ranges::find(codes, code) != codes.end();
}

Check check_workshop_bytes(const registers::Workshop& workshop) {
  // Four bytes per character of the schema's limits: a draft may hold what completion refuses.
  const bool within = workshop.name.size() <= 480 && workshop.address.size() <= 2000 && workshop.phone.size() <= 120 &&
                      workshop.email.size() <= 640 && (!workshop.logo || workshop.logo->size() <= 2'800'000);
  if (!within) return std::unexpected("Dados da oficina excedem os limites.");
  return {};
}

bool is_valid_service(const Service& service, std::span<const std::string_view> categories) {
  // The id is bounded in bytes, the description and label in scalar values; a description of only
  // blanks trims to zero and is refused.
  if (service.id.empty() || service.id.size() > 80) return false;
  if (!contains(categories, service.category)) return false;
  const auto description = count_scalar_values(trim_unicode_whitespace(service.description));
  if (description < 1 || description > 500) return false;
  if (count_scalar_values(service.category_label) > 80) return false;
  // Only the "custom" category needs a non-blank label; other categories may leave it empty.
  return service.category != "custom" || !trim_unicode_whitespace(service.category_label).empty();
}

}  // namespace

// The size is checked first, so an over-long list fails without scanning; `seen` holds views into
// `chosen`, and {"a","a"} fails when the second insert returns false.
Check check_selection(std::span<const std::string> chosen, std::span<const std::string_view> allowed, std::size_t maximum) {
  std::set<std::string_view> seen;
  const bool valid = chosen.size() <= maximum && std::ranges::all_of(chosen, [&](const std::string& code) {
                       return contains(allowed, code) && seen.insert(code).second;
                     });
  if (!valid) return std::unexpected("Seleção inválida ou duplicada.");
  return {};
}

// Rules run in a fixed order and the first failure returns at once, leaving later rules unchecked.
Check validate_personalization(PersonalizationDraft& draft, bool completion) {
  const auto& catalog = builtin_catalog();
  auto& settings = draft.settings;
  if (completion) {
    if (auto ok = registers::validate_workshop(draft.workshop); !ok) return ok;
    if (!settings.profile) return std::unexpected("Selecione a atividade principal.");
  } else if (auto ok = check_workshop_bytes(draft.workshop); !ok) {
    return ok;
  }
  // A profile, when present in either mode, must be one of the catalog's profile codes.
  if (settings.profile && !contains(codes_of(catalog.profiles), *settings.profile)) {
    return std::unexpected("Perfil inválido.");
  }
  const std::span<const std::string_view> specialty_codes = registers::kSpecialtyCodes;
  const auto view_codes = codes_of(catalog.views);
  if (auto ok = check_selection(draft.specialties, specialty_codes, 10); !ok) return ok;
  if (auto ok = check_selection(settings.highlights, specialty_codes, 10); !ok) return ok;
  if (auto ok = check_selection(settings.shortcuts, view_codes, 6); !ok) return ok;
  if (!contains(view_codes, settings.home)) return std::unexpected(kPreferencesInvalid);
  if (!contains(codes_of(catalog.checklist_templates), settings.checklist)) return std::unexpected(kPreferencesInvalid);
  // Each highlight must also be among the draft's specialties, checked after both lists passed
  // their own selection rules.
  for (const auto& highlight : settings.highlights) {
    if (std::ranges::find(draft.specialties, highlight) == draft.specialties.end()) return std::unexpected(kPreferencesInvalid);
  }
  // Both counts are bounded before any single service is examined.
  if (settings.services.size() > 100 || settings.favorite_ids.size() > 100) {
    return std::unexpected("Limite de serviços excedido.");
  }
  const auto categories = codes_of(catalog.service_categories);
  std::set<std::string_view> service_ids;
  for (const auto& service : settings.services) {
    // A malformed service and a repeated id give the same sentence; `service_ids` then holds only
    // ids of services that passed.
    if (!is_valid_service(service, categories) || !service_ids.insert(service.id).second) {
      return std::unexpected(kServiceInvalid);
    }
  }
  std::set<std::string_view> favorites;
  for (const auto& id : settings.favorite_ids) {
    // A favorite may name one of the workshop's own services or a built-in one; an unknown or
    // repeated favorite gets the same sentence.
    const bool known = service_ids.contains(id) ||
                       std::ranges::any_of(catalog.services, [&](const Service& builtin) { return builtin.id == id; });
    if (!known || !favorites.insert(id).second) return std::unexpected("Serviço favorito indisponível.");
  }
  return {};
}

}  // namespace velno::personalization
