// Failed system calls as sentences (see system_error_text.hpp).
#include "common/system_error_text.hpp"

#include <cerrno>
#include <cstring>

namespace velno {

namespace {

// Portuguese wording for eight common errno codes. Any other code gets null, which tells
// system_error_text to fall back on the system's own message.
const char* portuguese_text(int error_number) {
  switch (error_number) {
    case ENOENT: return "Arquivo ou pasta não encontrado";
    case EACCES: return "Permissão negada";
    case ENOSPC: return "Espaço em disco insuficiente";
    case EROFS: return "A unidade é somente leitura";
    case EXDEV: return "Operação entre unidades diferentes";
    case EIO: return "Erro de entrada e saída na unidade";
    case ENOTDIR: return "Uma parte do caminho não é uma pasta";
    case EEXIST: return "Já existe um arquivo ou pasta com esse nome";
    default: return nullptr;
  }
}

}  // namespace

std::string system_error_text(int error_number) {
  const char* text = portuguese_text(error_number);
  // The numeric code is appended whether the text is Portuguese or the system's, so an
  // untranslated error can still be identified by its number.
  return std::string(text ? text : std::strerror(error_number)) + " (os error " + std::to_string(error_number) + ")";
}

std::string storage_failure(int error_number, const std::filesystem::path& path) {
  std::string sentence = std::string(kStorageFailure) + system_error_text(error_number);
  // With an empty path nothing is added, so the sentence ends with the error text and its " (os
  // error N)" suffix.
  if (!path.empty()) sentence += ": " + path.string();
  return sentence;
}

}  // namespace velno
