// Failed system calls reach the user in Portuguese, with the code and the path concerned.
#include "common/system_error_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace velno {
namespace {

TEST(SystemErrorText, TheCommonCodesAreToldInPortuguese) {
  const struct {
    int code;
    const char* text;
  } cases[] = {
      {ENOENT, "Arquivo ou pasta não encontrado (os error 2)"},
      {EACCES, "Permissão negada (os error 13)"},
      {ENOSPC, "Espaço em disco insuficiente (os error 28)"},
      {EROFS, "A unidade é somente leitura (os error 30)"},
      {EXDEV, "Operação entre unidades diferentes (os error 18)"},
      {EIO, "Erro de entrada e saída na unidade (os error 5)"},
      {ENOTDIR, "Uma parte do caminho não é uma pasta (os error 20)"},
      {EEXIST, "Já existe um arquivo ou pasta com esse nome (os error 17)"},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(system_error_text(code), text) << code;
  // Rarer codes keep the system's own message, still with their number.
  EXPECT_TRUE(system_error_text(ETIMEDOUT).ends_with(" (os error 110)"));
}

TEST(SystemErrorText, TheStorageSentenceNamesThePathWhenThereIsOne) {
  EXPECT_EQ(storage_failure(ENOSPC), "Falha de armazenamento: Espaço em disco insuficiente (os error 28)");
  EXPECT_EQ(storage_failure(ENOENT, "/media/pendrive/VELNO-Backup"),
            "Falha de armazenamento: Arquivo ou pasta não encontrado (os error 2): /media/pendrive/VELNO-Backup");
}

}  // namespace
}  // namespace velno
