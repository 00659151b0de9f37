// The rows and files of the maintenance tests' small installations, and a read of what a
// database holds, without the test framework (the crash harness uses them too).
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace velno::test {

// SQL adding photo `id` to inspection "i1", made with its customer and vehicle on first use.
inline std::string photo_row_sql(const std::string& id) {
  return "INSERT OR IGNORE INTO customers (id, name) VALUES ('c1', 'Maria');"
         "INSERT OR IGNORE INTO vehicles (id, customer_id, plate, brand, model) VALUES ('v1', 'c1', 'ABC1D23', "
         "'Fiat', 'Uno');"
         "INSERT OR IGNORE INTO inspections (id, vehicle_id, inspected_at) VALUES ('i1', 'v1', "
         "'2026-03-02T09:30:00-03:00');"
         "INSERT INTO inspection_photos (id, inspection_id, region, position, file_name, thumbnail_name, width, "
         "height, bytes) VALUES ('" + id + "', 'i1', 'frente', (SELECT count(*) + 1 FROM inspection_photos), '" +
         id + ".jpg', '" + id + ".thumb.jpg', 4, 3, 10)";
}

// The photo's and thumbnail's files of photo `id` in `media` (created when missing).
inline void write_photo_files(const std::filesystem::path& media, const std::string& id) {
  std::filesystem::create_directories(media);
  std::ofstream(media / (id + ".jpg"), std::ios::binary) << "photo " << id;
  std::ofstream(media / (id + ".thumb.jpg"), std::ios::binary) << "thumb " << id;
}

// The customers' names of a database file, sorted and joined by ",", read without writing.
inline std::string customer_names(const std::filesystem::path& database) {
  sqlite3* raw = nullptr;
  sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  std::string names;
  sqlite3_exec(
      raw, "SELECT group_concat(name, ',') FROM (SELECT name FROM customers ORDER BY name)",
      [](void* out, int, char** values, char**) {
        *static_cast<std::string*>(out) = values[0] ? values[0] : "";
        return 0;
      },
      &names, nullptr);
  sqlite3_close(raw);
  return names;
}

}  // namespace velno::test
