// The rules a personalization draft passes before it is stored (draft mode) or applied
// (completion mode). Never touches the database.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "personalization/records.hpp"

namespace velno::personalization {

// At most `maximum` entries, each one of `allowed` (exact bytes), none repeated; otherwise
// "Seleção inválida ou duplicada.".
std::expected<void, std::string> check_selection(std::span<const std::string> chosen,
                                                 std::span<const std::string_view> allowed, std::size_t maximum);

// The first failing rule's sentence. Completion mode normalises the draft's workshop in place
// (the workshop rules) and needs a profile; draft mode only bounds the workshop's bytes.
std::expected<void, std::string> validate_personalization(PersonalizationDraft& draft, bool completion);

}  // namespace velno::personalization
