// Writing a CSV report text (UTF-8 with byte-order mark) to the place the user chose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "documents/safe_writer.hpp"

namespace velno::documents {

inline constexpr std::size_t kMaxCsvBytes = 33'554'432;
inline constexpr std::string_view kInvalidCsv = "CSV inválido, maior que 32 MB ou destino sem extensão .csv.";
inline constexpr WriterSentences kCsvWriterSentences{
    .create = "Não foi possível criar o CSV na pasta escolhida.",
    .write = "Falha ao gravar CSV.",
    .commit = "Falha ao confirmar CSV; o arquivo anterior foi preservado.",
};

// Refuses, writing nothing, a `path` that does not end in .csv in any case, or bytes that are
// not 3 to 33,554,432 long, do not begin with the byte-order mark EF BB BF or are not valid
// UTF-8 ("CSV inválido, maior que 32 MB ou destino sem extensão .csv."); then writes them with
// the shared writer (its folder and stage sentences). A failure leaves no temporary file and
// an existing file at `path` unchanged.
std::expected<void, std::string> write_report_csv(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace velno::documents
