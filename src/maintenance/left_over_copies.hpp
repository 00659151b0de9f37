// The copies a restore keeps in the data folder (the staging folder with a whole database and
// its photos, the photo folders of the exchange) are removed as soon as no state of the
// restore can need them:
//   - a staging folder: when its preparation fails, when it is cancelled, and once the restore's
//     completion record is written (every later start finds the record and reads nothing else);
//   - the previous photos (.media-before-): once the restored photos are in place;
//   - an assembly that did not match (.media-incomplete-): as soon as it is moved aside;
//   - and whatever a killed process left: at the next start that finds nothing pending.
#pragma once

#include <filesystem>

namespace velno::maintenance {

// Removes every staging and exchange folder in `data_folder`. Only for a data folder with no
// restore pending; best effort (what cannot be removed now goes at a later start). Links and
// files under those names are left alone.
void remove_left_over_copies(const std::filesystem::path& data_folder);

}  // namespace velno::maintenance
