// The three photo commands of an inspection: `add_inspection_photo` and
// `read_inspection_photo` (jobs on the blocking pool) and `remove_inspection_photo`.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "inspections/records.hpp"

namespace velno::bridge {
struct JobContext;
}

namespace velno::inspections {

// Refusals in the order the page sees them: the lock's (poisoned, a prepared restore), the
// input's (inspection id, region, caption, damage id), the image's (photo_image.hpp), the
// folder's ("Pasta de dados inválida.", kMediaFolderUncreatable), then store_inspection_photo's.
// The image is processed before the database lock is taken, so a large photo never holds the
// other commands back; the lock is checked once before that so a prepared restore is still
// refused first. A refusal leaves no row and no file (only a created photo folder remains);
// answers the InspectionDetail read after the commit.
std::expected<bridge::RawJson, std::string> add_inspection_photo(AddPhoto input, const bridge::JobContext& context);

// The stored file as a JSON string "data:image/jpeg;base64,…", or read_photo_file's refusal
// (after the lock's). Reads only.
std::expected<bridge::RawJson, std::string> read_inspection_photo(const ReadPhoto& input,
                                                                  const bridge::JobContext& context);

// Marks an active photo of a draft removed (its files stay): "Identificador inválido.",
// check_editable_inspection's sentences, "Fotografia não encontrada." (no such active photo in
// that inspection); one transaction with the history row and the version bump, rolled back
// whole on any refusal. Answers the InspectionDetail read after the commit.
std::expected<bridge::RawJson, std::string> remove_inspection_photo(const RemovePhoto& input, sqlite3* db);

}  // namespace velno::inspections
