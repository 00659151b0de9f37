// Writing a PDF document the page laid out to the place the user chose.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "documents/safe_writer.hpp"

namespace velno::documents {

inline constexpr std::string_view kPdfExtensionRequired = "Escolha um arquivo com extensão .pdf.";
inline constexpr WriterSentences kPdfWriterSentences{
    .create = "Não foi possível criar o PDF na pasta escolhida.",
    .write = "Falha ao gravar PDF.",
    .commit = "Falha ao confirmar PDF. O arquivo anterior foi preservado.",
};

// Checks the bytes again ("PDF inválido ou maior que 40 MB."), then that `path` ends in .pdf in
// any case ("Escolha um arquivo com extensão .pdf."), then writes them with the shared writer
// (its folder and stage sentences). A refusal writes nothing; a failure leaves no temporary
// file and an existing file at `path` unchanged.
std::expected<void, std::string> write_pdf_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

}  // namespace velno::documents
