// Agenda: 200,000 appointments over the ten years and the next month, a quarter of them for a
// service order, one hour slots from 08:00 to 18:00; one in ten books a box, lift or booth (those
// are scheduled first, then taken through arrival to their end, as the agenda commands do), the
// others are written in their final state. No employee, vehicle or resource is booked twice in
// one slot, so no overlap needs a reason. The boxes, lifts and equipment are renewed twice in the
// ten years. Every change has its event row.
#include <string>
#include <unordered_set>

#include "workshop/sql.hpp"
#include "workshop/world.hpp"

namespace velno::workshop {
namespace {

struct Resource {
  const char* name;
  const char* kind;
};
const Resource kResources[] = {{"Box 1", "box"}, {"Box 2", "box"}, {"Box 3", "box"}, {"Box 4", "box"},
                               {"Elevador 1", "lift"}, {"Elevador 2", "lift"}, {"Elevador 3", "lift"},
                               {"Cabine de pintura", "booth"}, {"Alinhadora 3D", "equipment"},
                               {"Máquina de ar-condicionado", "equipment"}, {"Pátio coberto", "other"}};
struct Specialty {
  const char* code;
  const char* label;
  const char* title;
};
// Each entry supplies an appointment's specialty code, label and title; mechanical appears twice,
// with different titles.
const Specialty kSpecialties[] = {{"mechanical", "Mecânica", "Revisão programada"},
                                  {"mechanical", "Mecânica", "Avaliação de ruído na suspensão"},
                                  {"brakes", "Freios", "Troca de pastilhas"},
                                  {"electrical", "Elétrica", "Diagnóstico elétrico"},
                                  {"bodywork", "Funilaria", "Avaliação de funilaria"},
                                  {"paint", "Pintura", "Pintura de para-choque"},
                                  {"ac", "Ar-condicionado", "Higienização do ar-condicionado"}};
// normal fills three of the six entries, so a pick draws it more often than the other priorities.
const char* const kPriorities[] = {"normal", "normal", "normal", "low", "high", "urgent"};

}  // namespace

void generate_agenda(World& world) {
  Random random(1001);
  Statement resource(world.db,
                     "INSERT INTO agenda_resources (id, name, kind, notes, created_at, updated_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?5)");
  Statement archive(world.db,
                    "UPDATE agenda_resources SET archived_at=?2, updated_at=?2, version=version+1 WHERE id=?1");
  Statement resource_event(world.db,
                           "INSERT INTO agenda_resource_events (id, request_id, command, resource_id, action, detail, "
                           "employee_id, employee_name, created_at) VALUES (?1, ?2, ?3, ?4, ?5, '{}', ?6, ?7, ?8)");
  // ?15 fills both start_offset_minutes and end_offset_minutes, so the offset of the appointment's
  // day serves both.
  Statement appointment(world.db,
                        "INSERT INTO appointments (id, number, title, customer_id, vehicle_id, customer_name, "
                        "vehicle_label, employee_id, employee_name, order_id, specialty, specialty_label, starts_at, "
                        "ends_at, start_offset_minutes, end_offset_minutes, status, priority, notes, created_at, "
                        "updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?15, "
                        "?16, ?17, ?18, ?19, ?20)");
  Statement booking(world.db,
                    "INSERT INTO appointment_resources (appointment_id, resource_id, resource_name, resource_kind) "
                    "VALUES (?1, ?2, ?3, ?4)");
  Statement move(world.db, "UPDATE appointments SET status=?2, version=version+1, updated_at=?3 WHERE id=?1");
  Statement event(world.db,
                  "INSERT INTO appointment_events (id, request_id, command, appointment_id, action, detail, employee_id, "
                  "employee_name, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  // The command text is JSON written by hand with its keys in alphabetical order (action,
  // employee_id, entity_id, payload, request_id). request_id also fills the row's own column,
  // while the event id is a separate uuid.
  const auto write_event = [&](const std::string& appointment_id, const char* action, const Employee& by,
                               const std::string& at) {
    const auto request_id = random.uuid();
    event.run(random.uuid(), request_id,
              R"({"action":")" + std::string(action) + R"(","employee_id":")" + by.id + R"(","entity_id":")" +
                  appointment_id + R"(","payload":{},"request_id":")" + request_id + R"("})",
              appointment_id, action, "{}", by.id, by.name, at);
  };

  // Resource events carry no entity_id key and are always recorded under the first employee.
  const auto write_resource_event = [&](const std::string& resource_id, const char* action, const std::string& at) {
    const auto& by = world.employees.front();
    const auto request_id = random.uuid();
    resource_event.run(random.uuid(), request_id,
                       R"({"action":")" + std::string(action) + R"(","employee_id":")" + by.id +
                           R"(","payload":{},"request_id":")" + request_id + R"("})",
                       resource_id, action, by.id, by.name, at);
  };
  // The workshop renews its equipment every few years: each resource is archived and a new one
  // of the same name takes its place, so a resource's bookings are those of its own years.
  constexpr std::int64_t kGenerations = 3;
  // Maps a day to generation (day - kFirstDay) * 3 / kHistoryDays: the first third of the history
  // gives 0, the middle third 1 and the last third 2. The min keeps any later day at 2 instead of
  // 3.
  const auto generation_of = [](std::int64_t day) {
    return std::min(kGenerations - 1, (day - kFirstDay) * kGenerations / kHistoryDays);
  };
  std::vector<std::string> resource_ids;
  const auto resource_count = std::min<std::int64_t>(world.count(11, 3), std::size(kResources));
  // On `day`, before the first slot: the old ones archived, the new ones saved.
  const auto open_resources = [&](std::int64_t generation, std::int64_t day) {
    // For resource r, the old one is archived at 06:00 plus r minutes and the new one saved at
    // 07:00 plus r. With at most 11 resources, every archive precedes every save, and all saves
    // are done by 07:10, before the first 08:00 slot. Generation 0 appends ids while later
    // generations replace them in place, so resource_ids[r] always names the current
    // kResources[r].
    for (std::int64_t r = 0; r < resource_count; ++r) {
      const auto at = stored_instant({day, 7 * 60 + r, 0});
      if (generation > 0) {
        const auto retired = stored_instant({day, 6 * 60 + r, 0});
        archive.run(resource_ids[static_cast<std::size_t>(r)], retired);
        write_resource_event(resource_ids[static_cast<std::size_t>(r)], "resource_archive", retired);
      }
      const auto id = random.uuid();
      resource.run(id, kResources[r].name, kResources[r].kind, generation > 0 ? "Substitui o equipamento anterior." : "",
                   at);
      write_resource_event(id, "resource_save", at);
      if (generation == 0) resource_ids.push_back(id);
      else resource_ids[static_cast<std::size_t>(r)] = id;
    }
  };
  std::int64_t generation = 0;
  open_resources(generation, kFirstDay);

  const auto total = world.count(200'000, 60);
  // future is total / 80, at least 1: a total of 200000 gives 2500 upcoming and 197500 past
  // appointments.
  const auto future = std::max<std::int64_t>(1, total / 80);  // the next month's bookings
  const auto past = total - future;
  std::unordered_set<std::uint64_t> vehicle_slots;
  std::int64_t current_day = -1, in_day = 0;
  std::vector<const Employee*> active;
  for (std::int64_t n = 0; n < total; ++n) {
    const bool upcoming = n >= past;
    const Order* order = nullptr;
    std::int64_t day;
    if (upcoming) {
      // Upcoming appointments spread over 28 days: the first falls on kToday and the last on
      // kToday + 28 * 2499 / 2500 = kToday + 27.
      day = kToday + (n - past) * 28 / future;
    } else {
      day = World::spread_day(n, past);
      if (!world.orders.empty() && random.chance(250)) {
        // Since n < past, n * size / past stays within 0 to size - 1 and walks the orders in step
        // with n. The order is used only when it falls on the same day.
        const auto& candidate = world.orders[static_cast<std::size_t>(n * static_cast<std::int64_t>(world.orders.size()) / past)];
        if (candidate.day == day) order = &candidate;
      }
    }
    // The per-day state (slot counter and staff list) resets whenever the day changes, and
    // resources are renewed when the day enters a later generation.
    if (day != current_day) {
      current_day = day;
      if (generation_of(day) > generation) open_resources(++generation, day);
      in_day = 0;
      active.clear();
      // Upcoming days use the staff of the day before kToday. If nobody was employed, the first
      // employee keeps the day from having no one.
      const auto staff_day = std::min(day, kToday - 1);
      for (const auto& e : world.employees)
        if (e.hired_day <= staff_day && staff_day < e.left_day) active.push_back(&e);
      if (active.empty()) active.push_back(&world.employees.front());
    }
    // A day has ten one-hour slots: in_day 22 gives slot 2 (10:00) and place 2, the third
    // appointment in that slot.
    const auto slot = in_day % 10, place = in_day / 10;
    ++in_day;
    // Distinct employees and resources within one slot; a vehicle already booked in the slot
    // gives way to another.
    const Employee& employee = *active[static_cast<std::size_t>((place + day) % static_cast<std::int64_t>(active.size()))];
    const bool with_employee = place < static_cast<std::int64_t>(active.size());
    std::size_t vehicle_index = order ? order->vehicle : world.vehicle_on(std::min(day, kToday - 1), random);
    const auto slot_key = [&](std::size_t v) {
      // The vehicle index sits above bit 24, and the day offset times 16 plus the slot sits below
      // it. The slot is under 10, so each day and slot get a distinct low part.
      return (static_cast<std::uint64_t>(v) << 24) | static_cast<std::uint64_t>((day - kFirstDay) * 16 + slot);
    };
    // A failed insert means the vehicle is already booked in this slot. The first 16 retries draw
    // another vehicle, later ones walk the register in order, and the order is dropped because it
    // belongs to the first vehicle.
    for (int tries = 0; !vehicle_slots.insert(slot_key(vehicle_index)).second; ++tries) {
      order = nullptr;
      // On the first days fewer vehicles were registered than a slot holds: then the next free
      // one in the register's order.
      vehicle_index = tries < 16 ? world.vehicle_on(std::min(day, kToday - 1), random)
                                 : (vehicle_index + 1) % world.vehicles.size();
    }
    const auto& vehicle = world.vehicles[vehicle_index];
    const auto& customer = world.customers[vehicle.customer];
    const auto& specialty = random.pick(kSpecialties);
    const LocalMoment starts{day, (8 + slot) * 60, 0};
    const auto ends = later(starts, random.between(3, 6) * 10);
    // The created moment is random.below(10) days before the appointment, clamped between
    // kFirstDay and the day before kToday.
    const auto created_moment = World::working_moment(std::max(kFirstDay, std::min(day - random.below(10), kToday - 1)), random);
    const auto created = stored_instant(created_moment);
    // Only places below resource_count may book, which keeps the resource index (place + day) %
    // resource_count distinct within a slot.
    const bool booked = place < resource_count && random.chance(100);
    const auto roll = random.below(100);
    // A roll below 80 completes, 80–87 is a no-show and the rest are cancelled; upcoming
    // appointments stay scheduled.
    const char* final_status = upcoming ? "scheduled" : roll < 80 ? "completed" : roll < 88 ? "no_show" : "cancelled";
    const auto id = random.uuid();
    // A booked appointment is inserted as scheduled and moved by the steps below. An unbooked past
    // one is written in its final status, with updated_at five minutes after its end.
    appointment.run(id, n + 1, specialty.title, customer.id, vehicle.id, customer.name, vehicle.label,
                    with_employee ? std::optional<std::string>(employee.id) : std::nullopt,
                    with_employee ? std::optional<std::string>(employee.name) : std::nullopt,
                    order ? std::optional<std::string>(order->id) : std::nullopt, specialty.code, specialty.label,
                    utc_second(starts), utc_second(ends), utc_offset_minutes(day), booked ? "scheduled" : final_status,
                    random.pick(kPriorities), random.chance(100) ? "Cliente pediu para confirmar por WhatsApp." : "",
                    created, booked || upcoming ? created : stored_instant(later(ends, 5)));
    write_event(id, "created", employee, created);
    if (!booked) continue;
    const auto r = static_cast<std::size_t>((place + day) % resource_count);
    booking.run(id, resource_ids[r], kResources[r].name, kResources[r].kind);
    std::vector<const char*> steps;
    // Upcoming appointments match no branch, so a booked upcoming one keeps only its booking and
    // its scheduled status.
    if (std::string_view(final_status) == "completed") steps = {"arrived", "in_progress", "completed"};
    else if (std::string_view(final_status) == "no_show") steps = {"no_show"};
    else if (std::string_view(final_status) == "cancelled") steps = {"cancelled"};
    // Each step comes five minutes after the previous one, counting from the start: a completed
    // booking arrives at +5, is in progress at +10 and is completed at +15 minutes.
    auto at = starts;
    for (const char* step : steps) {
      at = later(at, 5);
      const auto when = stored_instant(at);
      move.run(id, step, when);
      write_event(id, step, employee, when);
    }
  }
}

}  // namespace velno::workshop
