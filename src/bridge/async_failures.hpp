// The fixed text with which each asynchronous command answers when its job does not complete.
#pragma once

#include <string_view>

namespace velno::bridge {

// The answer of a call whose command ended by an unexpected fault (an exception) instead of a
// value or a sentence.
inline constexpr std::string_view kCallFailed = "Não foi possível concluir a operação.";

// The failure text of an asynchronous command ("Falha ao exportar OS." for
// `export_service_order_pdf`, …); for any other name kCallFailed.
std::string_view async_failure_text(std::string_view command);

}  // namespace velno::bridge
