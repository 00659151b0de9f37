// The write of one imported photo: its two JPEG files, created exclusively and flushed, and its
// row and "photo_added" history row in one transaction.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "inspections/photo_image.hpp"
#include "inspections/records.hpp"

namespace velno::inspections {

inline constexpr auto kPhotoLimit = "Limite: 30 fotos ativas e 100 importações por vistoria.";
inline constexpr auto kMediaFolderUncreatable = "Não foi possível criar a pasta de fotografias.";

// In one "BEGIN IMMEDIATE" transaction: the edit guard (check_editable_inspection's
// sentences), the limits (30 active photos, 100 rows in all: kPhotoLimit), the files
// "<photo_id>.jpg" then "<photo_id>.thumb.jpg" in `folder` (never over an existing file:
// "Não foi possível armazenar a fotografia."; a failed write or flush: "Falha ao confirmar o
// arquivo da fotografia."), the row at the next position, the history row and the version
// bump; "COMMIT". Every file it creates is appended to `created` as soon as it exists; on a
// refusal the transaction is rolled back and the caller removes those files.
std::expected<void, std::string> store_inspection_photo(sqlite3* db, const AddPhoto& input,
                                                        const std::string& photo_id, const ProcessedPhoto& photo,
                                                        const std::filesystem::path& folder,
                                                        std::vector<std::filesystem::path>& created);

}  // namespace velno::inspections
