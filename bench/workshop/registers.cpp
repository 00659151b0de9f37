// Registers of the ten-year workshop: 300 employees hired and leaving over the years, 50,000
// customers (people with CPF, companies with CNPJ, some fleets), 60,000 vehicles (old and
// Mercosul plates), a few catalogue entries of the workshop's own, and at the end the archiving
// of those that left.
#include <algorithm>
#include <string>

#include "workshop/people.hpp"
#include "workshop/sql.hpp"
#include "workshop/world.hpp"

namespace velno::workshop {
namespace {

// Pairs a brand with a model; write_vehicles stores both strings in the row and joins them into
// the label "plate · brand model".
struct Model {
  const char* brand;
  const char* model;
};
// Random::pick draws an index with below(N), so reordering, adding or removing entries changes
// which model every later draw of seed 303 yields.
const Model kModels[] = {
    {"Volkswagen", "Gol"},     {"Volkswagen", "Polo"},     {"Volkswagen", "Voyage"},   {"Volkswagen", "Fox"},
    {"Volkswagen", "T-Cross"}, {"Volkswagen", "Saveiro"},  {"Volkswagen", "Amarok"},   {"Fiat", "Uno"},
    {"Fiat", "Palio"},         {"Fiat", "Argo"},           {"Fiat", "Mobi"},           {"Fiat", "Strada"},
    {"Fiat", "Toro"},          {"Fiat", "Fiorino"},        {"Chevrolet", "Onix"},      {"Chevrolet", "Prisma"},
    {"Chevrolet", "Celta"},    {"Chevrolet", "Corsa"},     {"Chevrolet", "Cruze"},     {"Chevrolet", "S10"},
    {"Chevrolet", "Tracker"},  {"Ford", "Ka"},             {"Ford", "Fiesta"},         {"Ford", "EcoSport"},
    {"Ford", "Ranger"},        {"Toyota", "Corolla"},      {"Toyota", "Etios"},        {"Toyota", "Hilux"},
    {"Toyota", "Yaris"},       {"Honda", "Civic"},         {"Honda", "City"},          {"Honda", "Fit"},
    {"Honda", "HR-V"},         {"Hyundai", "HB20"},        {"Hyundai", "HB20S"},       {"Hyundai", "Creta"},
    {"Renault", "Kwid"},       {"Renault", "Sandero"},     {"Renault", "Logan"},       {"Renault", "Duster"},
    {"Nissan", "Kicks"},       {"Nissan", "Versa"},        {"Peugeot", "208"},         {"Peugeot", "2008"},
    {"Citroën", "C3"},         {"Jeep", "Renegade"},       {"Jeep", "Compass"},        {"Mitsubishi", "L200"},
    {"Mercedes-Benz", "Sprinter"}, {"BYD", "Dolphin"},     {"Caoa Chery", "Tiggo 5X"}, {"Volvo", "XC60"}};
const char* const kColors[] = {"Branco", "Preto", "Prata", "Cinza", "Vermelho", "Azul", "Branco Pérola",
                               "Cinza Nardo", "Verde", "Bege", "Marrom"};
// Repeated entries weight the uniform pick: "Mecânico" fills 3 of the 12 slots, so about a quarter
// of employees get that role.
const char* const kRoles[] = {"Mecânico", "Mecânico", "Mecânico", "Funileiro", "Pintor", "Eletricista",
                              "Consultor técnico", "Recepcionista", "Auxiliar de mecânico", "Alinhador",
                              "Gerente de oficina", "Comprador"};
// Attached to about 8% of customers (chance(80)), one note picked uniformly; the others get an
// empty string, not NULL.
const char* const kCustomerNotes[] = {"Prefere contato por WhatsApp.", "Cliente desde a inauguração.",
                                      "Solicita orçamento antes de qualquer serviço.",
                                      "Retira o veículo sempre no fim da tarde.",
                                      "Pagamento faturado para 30 dias mediante aprovação."};

// Fleets: the first companies get many vehicles each, the first one most of all.
constexpr int kFleets = 10;

// The workshop's own catalogue entries (its identity, specialties and preferences were stored by
// save_personalization before the generator's connection opened).
void write_catalog_entries(World& world) {
  // One exec call runs three INSERTs; the second model row points at a brand id that this call
  // does not insert, so that brand row must already be present.
  exec(world.db,
       "INSERT INTO vehicle_brands (id, name, normalized_key, custom) VALUES "
       "('6f1c2d9e-0b7a-4c3e-8d21-5a4b3c2d1e0f', 'Troller', 'troller', 1);"
       "INSERT INTO vehicle_models (id, brand_id, name, normalized_key, custom) VALUES "
       "('0e7d3a51-9c2b-4f8e-a6d4-1b2c3d4e5f60', '6f1c2d9e-0b7a-4c3e-8d21-5a4b3c2d1e0f', 'T4', 't4', 1),"
       "('3a9b8c7d-6e5f-4a1b-9c2d-3e4f5a6b7c8d', 'seed-brand-fiat', 'Grand Siena', 'grandsiena', 1);"
       "INSERT INTO vehicle_colors (id, name, normalized_key, custom) VALUES "
       "('5b4a3c2d-1e0f-4a9b-8c7d-6e5f4a3b2c1d', 'Azul Petróleo', 'azulpetroleo', 1),"
       "('7c6b5a4d-3e2f-4b1a-8d9c-0e1f2a3b4c5d', 'Vinho', 'vinho', 1)");
}

// Seed 101 fixes the roster, so every run draws the same employees in the same order; each
// employee kept in world.employees carries the hired_day and left_day that archive_registers reads
// later.
void write_employees(World& world) {
  Random random(101);
  Statement insert(world.db,
                   "INSERT INTO employees (id, name, role, phone, email, notes, created_at, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?6)");
  const auto total = world.count(300, 12);
  for (std::int64_t n = 0; n < total; ++n) {
    Employee employee;
    employee.id = random.uuid();
    employee.name = person_name(random);
    // The first eighth start on kFirstDay so there is staff from the first day (with total 300, n
    // 0 to 36, since 300/8 is 37); the others are hired uniformly over the first kHistoryDays − 30
    // days.
    employee.hired_day = n < total / 8 ? kFirstDay : kFirstDay + random.below(kHistoryDays - 30);
    // Tenure in days, 300 to 3000 inclusive.
    const auto tenure = random.between(300, 3000);
    // Every fourth employee stays, and so does anyone whose tenure would end within 30 days of
    // kToday (hired_day + tenure = kToday − 10 stays); left_day = kToday means "still employed",
    // and archive_registers archives only left_day < kToday.
    employee.left_day = (n % 4 == 0 || employee.hired_day + tenure >= kToday - 30) ? kToday : employee.hired_day + tenure;
    // Hired at a minute between 08:00 and 08:59, counted as minutes since midnight (480 + 0..59).
    const LocalMoment hired{employee.hired_day, 8 * 60 + random.below(60), 0};
    // ?6 is bound once for both created_at and updated_at, so a fresh row has equal timestamps.
    insert.run(employee.id, employee.name, random.pick(kRoles), mobile_phone(random),
               email_for(employee.name, n), stored_instant(hired));
    world.employees.push_back(std::move(employee));
  }
}

void write_customers(World& world) {
  Random random(202);
  Statement insert(world.db,
                   "INSERT INTO customers (id, name, document, phone, email, address, notes, created_at, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  const auto total = world.count(50'000, 40);
  for (std::int64_t n = 0; n < total; ++n) {
    Customer customer;
    customer.id = random.uuid();
    // The first kFleets customers are always companies; any later one is a company with
    // probability 120 in 1000.
    const bool company = n < kFleets || random.chance(120);
    customer.name = company ? company_name(random) : person_name(random);
    std::string document;
    // Companies get a CNPJ, people a CPF 88% of the time; the rest keep an empty document string.
    if (company) document = cnpj(n);
    else if (random.chance(880)) document = cpf(n);
    customer.phone = company ? landline_phone(random) : mobile_phone(random);
    // Fleet customers arrive 30 days apart from kFirstDay (n = 3 is created on kFirstDay + 90);
    // the rest are spread by World::spread_day.
    customer.created_day = n < kFleets ? kFirstDay + n * 30 : World::spread_day(n, total);
    const auto created = World::working_moment(customer.created_day, random);
    // One customer in five is updated later, up to 899 days after creation, capped at kToday − 1
    // so no update falls on today.
    const auto updated = random.chance(200) ? World::working_moment(
                                                  std::min(kToday - 1, customer.created_day + random.below(900)), random)
                                            : created;
    // Email, address and notes are filled 70%, 80% and 8% of the time; a missing one is stored as
    // an empty string, not NULL.
    insert.run(customer.id, customer.name, document, customer.phone,
               random.chance(700) ? email_for(customer.name, n) : std::string(),
               random.chance(800) ? street_address(random) : std::string(),
               random.chance(80) ? random.pick(kCustomerNotes) : "", stored_instant(created), stored_instant(updated));
    world.customers.push_back(std::move(customer));
  }
}

// Owners are indices into world.customers, so this must run after write_customers.
void write_vehicles(World& world) {
  Random random(303);
  Statement insert(world.db,
                   "INSERT INTO vehicles (id, customer_id, plate, brand, model, year, color, notes, created_at, "
                   "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)");
  const auto customers = static_cast<std::int64_t>(world.customers.size());
  // At least one vehicle per customer, even when world.count gives fewer.
  const auto total = std::max(world.count(60'000, 50), customers);
  const auto extra = total - customers;
  for (std::int64_t n = 0; n < total; ++n) {
    // One vehicle per customer, then the fleets' (half of the rest), then second cars.
    std::size_t owner;
    // The first `customers` vehicles go one to each customer; half of the extra go to fleets,
    // every fifth to customer 0 and the rest to a random one of the first kFleets; the rest go to
    // random customers. With 50,000 customers and 60,000 vehicles, 5,000 are fleet vehicles, 1,000
    // of them customer 0's.
    if (n < customers) owner = static_cast<std::size_t>(n);
    else if (n - customers < extra / 2) owner = (n - customers) % 5 == 0 ? 0 : static_cast<std::size_t>(random.below(kFleets));
    else owner = static_cast<std::size_t>(random.below(customers));
    const auto& customer = world.customers[owner];
    Vehicle vehicle;
    vehicle.id = random.uuid();
    vehicle.customer = owner;
    // An extra vehicle arrives between its owner's creation day and kToday − 2; max(…, 1) keeps
    // the bound of below positive when the owner was created on kToday − 1.
    vehicle.created_day = n < customers ? customer.created_day
                                        : customer.created_day + random.below(std::max<std::int64_t>(1, kToday - customer.created_day - 1));
    const auto& model = random.pick(kModels);
    // Reads created_day as days since 1970 and divides by the mean Gregorian year: day 18300 gives
    // 18300 / 365.2425 ≈ 50.1, so 2020.
    const int civil_year = 1970 + static_cast<int>(static_cast<double>(vehicle.created_day) / 365.2425);
    std::optional<std::int64_t> year;
    // 4% have no year and bind NULL; otherwise the year is civil_year + 1 − (0..14), from
    // civil_year − 13 to civil_year + 1.
    if (!random.chance(40)) year = civil_year - random.below(15) + 1;
    // A vehicle from 2019 on always gets a Mercosul plate; an older or yearless one gets it 15% of
    // the time if registered in 2019 or later, never before.
    const bool mercosul = year && *year >= 2019 ? true : random.chance(civil_year >= 2019 ? 150 : 0);
    // 7919 is a prime that does not divide 175,760,000, so multiplying by it permutes that range
    // and distinct n below it give distinct plate indices.
    vehicle.plate = plate(n * 7919 % 175'760'000, mercosul);
    vehicle.label = vehicle.plate + " · " + model.brand + " " + model.model;
    const auto created = World::working_moment(vehicle.created_day, random);
    // ?9 fills both created_at and updated_at; 5% of vehicles get the GNV note.
    insert.run(vehicle.id, customer.id, vehicle.plate, model.brand, model.model, year, random.pick(kColors),
               random.chance(50) ? "Veículo com kit GNV." : "", stored_instant(created));
    world.vehicles.push_back(std::move(vehicle));
  }
  // Later phases pick a vehicle that already existed on a day: keep them ordered by that day.
  std::ranges::stable_sort(world.vehicles, {}, &Vehicle::created_day);
}

}  // namespace

// Order matters: vehicles index customers, and the later phases pick from the employees, customers
// and vehicles filled here.
void generate_registers(World& world) {
  write_catalog_entries(world);
  write_employees(world);
  write_customers(world);
  write_vehicles(world);
}

// Seed 909 keeps the archiving choices fixed; the archived flags set here are also kept in world.
void archive_registers(World& world) {
  Random random(909);
  Statement employee(world.db, "UPDATE employees SET archived_at=?2, updated_at=?2 WHERE id=?1");
  for (const auto& e : world.employees) {
    // Only employees who left before today are archived, at 18:00 of their last day.
    if (e.left_day < kToday) employee.run(e.id, stored_instant({e.left_day, 18 * 60, 0}));
  }
  // Sold vehicles, and customers who stopped coming once all their vehicles are archived.
  Statement vehicle(world.db, "UPDATE vehicles SET archived_at=?2, updated_at=?2 WHERE id=?1");
  // Active vehicles per customer index; a customer whose count stays 0 is archived below.
  std::vector<int> active_vehicles(world.customers.size(), 0);
  for (auto& v : world.vehicles) {
    // Only non-fleet customers created more than 400 days ago can lose a vehicle, each vehicle
    // with chance 80 in 1000, archived at 17:00 on one of the 200 days before today.
    if (world.customers[v.customer].created_day < kToday - 400 && v.customer >= kFleets && random.chance(80)) {
      v.archived = true;
      vehicle.run(v.id, stored_instant({kToday - 1 - random.below(200), 17 * 60, 0}));
    } else {
      ++active_vehicles[v.customer];
    }
  }
  Statement customer(world.db, "UPDATE customers SET archived_at=?2, updated_at=?2 WHERE id=?1");
  for (std::size_t i = 0; i < world.customers.size(); ++i) {
    // Every customer got vehicle number i in write_vehicles, so a zero count means all its
    // vehicles were archived; such customers are archived at 17:30 the day before today.
    if (active_vehicles[i] == 0) {
      world.customers[i].archived = true;
      customer.run(world.customers[i].id, stored_instant({kToday - 1, 17 * 60 + 30, 0}));
    }
  }
}

}  // namespace velno::workshop
