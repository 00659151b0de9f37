// Makes a data folder whose database holds a large register, for the desktop start-up runner:
// 50,000 customers and 60,000 vehicles with realistic texts (a tenth archived), created through
// the application's own open and migrations.
//
//   velno-bench-register-folder DATA_HOME
//
// writes DATA_HOME/com.velnodigital.vezivud/vezivud.sqlite3 (the place the desktop reads under
// XDG_DATA_HOME=DATA_HOME). Exits 1 with the reason when the folder cannot be made.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>

#include "db/database.hpp"
#include "db/lock.hpp"

namespace {

// Each recursive CTE counts n from 0 up to its bound, so the customers are n = 0…49,999 and the
// vehicles n = 0…59,999. Names pick their parts from the temp tables by modular steps: n = 3 takes
// first name 1 + 21 % 20 = 2 and last names 1 + 15 % 12 = 4 and 1 + 0 % 12 = 1. Vehicle n belongs
// to customer n % 50000, so customers 0…9,999 get two vehicles. Plates spell n in base 26 letters
// plus digits. Every ninth year is NULL. A customer is archived only while none of its vehicles
// stays active.
constexpr auto kFill = R"SQL(
BEGIN;
CREATE TEMP TABLE first_names(i INTEGER PRIMARY KEY, name TEXT);
INSERT INTO first_names(name) VALUES ('Ana'),('Bruno'),('Carla'),('Diego'),('Érica'),('Fábio'),('Gabriela'),
  ('Heitor'),('Íris'),('João'),('Karina'),('Lucas'),('Marta'),('Nelson'),('Otávio'),('Paula'),('Quésia'),
  ('Rafael'),('Sônia'),('Tiago');
CREATE TEMP TABLE last_names(i INTEGER PRIMARY KEY, name TEXT);
INSERT INTO last_names(name) VALUES ('Silva'),('Souza'),('Oliveira'),('Santos'),('Pereira'),('Lima'),
  ('Carvalho'),('Ferreira'),('Rodrigues'),('Almeida'),('Gonçalves'),('Araújo');
WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n < 49999)
INSERT INTO customers (id, name, document, phone, email, address, notes, created_at, updated_at)
SELECT printf('%08x-0000-4000-8000-c%011d', n, n),
       (SELECT name FROM first_names WHERE i = 1 + (n * 7) % 20) || ' ' ||
       (SELECT name FROM last_names WHERE i = 1 + (n * 5) % 12) || ' ' ||
       (SELECT name FROM last_names WHERE i = 1 + (n / 12) % 12),
       CASE WHEN n % 5 = 0 THEN '' ELSE printf('%011d', n) END,
       printf('(11) 9%04d-%04d', (n * 37) % 10000, n % 10000),
       'cliente' || n || '@exemplo.com.br',
       'Rua das Oficinas, ' || n || ' - Centro, São Paulo - SP',
       CASE WHEN n % 7 = 0 THEN 'Cliente desde a inauguração; prefere contato por WhatsApp.' ELSE '' END,
       printf('2024-%02d-%02dT10:00:00.000Z', 1 + n % 12, 1 + n % 28),
       printf('2024-%02d-%02dT10:00:00.000Z', 1 + n % 12, 1 + n % 28)
FROM k;
CREATE TEMP TABLE models(i INTEGER PRIMARY KEY, brand TEXT, model TEXT);
INSERT INTO models(brand, model) VALUES ('Fiat','Uno'),('Volkswagen','Gol'),('Chevrolet','Onix'),
  ('Toyota','Corolla'),('Honda','Civic'),('Hyundai','HB20');
WITH RECURSIVE k(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM k WHERE n < 59999)
INSERT INTO vehicles (id, customer_id, plate, brand, model, year, color, created_at, updated_at)
SELECT printf('%08x-0000-4000-8000-d%011d', n, n), printf('%08x-0000-4000-8000-c%011d', n % 50000, n % 50000),
       char(65 + n % 26, 65 + (n / 26) % 26, 65 + (n / 676) % 26) || (n % 10) || char(65 + (n / 17576) % 26) ||
         printf('%02d', n % 100),
       m.brand, m.model, CASE WHEN n % 9 = 0 THEN NULL ELSE 1995 + n % 30 END,
       CASE WHEN n % 3 = 0 THEN 'Prata' ELSE 'Branco' END,
       printf('2025-%02d-%02dT%02d:%02d:00.000Z', 1 + n % 12, 1 + n % 28, n % 24, n % 60),
       printf('2025-%02d-%02dT%02d:%02d:00.000Z', 1 + n % 12, 1 + n % 28, n % 24, n % 60)
FROM k JOIN models m ON m.i = 1 + n % 6;
UPDATE vehicles SET archived_at = created_at WHERE rowid % 10 = 0;
UPDATE customers SET archived_at = created_at
 WHERE rowid % 10 = 0 AND id NOT IN (SELECT customer_id FROM vehicles WHERE archived_at IS NULL);
COMMIT;
)SQL";

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DATA_HOME\n", argv[0]);
    return 1;
  }
  const auto folder = std::filesystem::path(argv[1]) / "com.velnodigital.vezivud";
  std::error_code error;
  // Any error here is left to surface as the open below failing on the missing folder.
  std::filesystem::create_directories(folder, error);
  // Returns either a database or an error text; the text is printed as the reason for exit status
  // 1.
  auto database = velno::db::open_database(folder / "vezivud.sqlite3");
  if (!database) {
    std::fprintf(stderr, "%s\n", database.error().c_str());
    return 1;
  }
  // The fill runs on the guarded connection, and the guard lives until main returns.
  auto guard = velno::db::lock_database(*database);
  if (!guard) {
    std::fprintf(stderr, "%s\n", guard.error().c_str());
    return 1;
  }
  char* message = nullptr;
  // sqlite3_exec runs every statement of kFill in order and stops at the first failure. Its
  // message is allocated by SQLite and must be freed with sqlite3_free.
  if (sqlite3_exec(guard->connection(), kFill, nullptr, nullptr, &message) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", message);
    sqlite3_free(message);
    return 1;
  }
  return 0;
}
