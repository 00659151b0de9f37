// The fixed text with which each asynchronous command answers when its job does not complete.
#pragma once

#include <string_view>

namespace velno::bridge {

// The failure text of an asynchronous command ("Falha ao exportar OS." for
// `export_service_order_pdf`, …); for any other name the general "Não foi possível concluir a
// operação.".
std::string_view async_failure_text(std::string_view command);

}  // namespace velno::bridge
