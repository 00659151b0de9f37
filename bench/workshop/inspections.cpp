// Inspections: 80,000 over the ten years, each written as the inspection commands do: a draft
// with the personalization's checklist template, checklist rows, damages by body panel (200,000
// in all, a few removed), photos with their files, then completed (with the frozen snapshot) or cancelled;
// a few recent ones are still drafts. Each keeps its history rows.
#include <string>

#include "personalization/builtin_catalog.hpp"
#include "workshop/sql.hpp"
#include "workshop/world.hpp"

namespace velno::workshop {
namespace {

// Body panel codes, drawn one per damage for its body_panel_code column.
const char* const kPanels[] = {"BumperFront", "Hood", "HeadlightLeft", "HeadlightRight", "FenderFrontLeft",
                               "FenderFrontRight", "DoorFrontLeft", "DoorRearLeft", "FenderRearLeft", "MirrorLeft",
                               "DoorFrontRight", "DoorRearRight", "FenderRearRight", "MirrorRight", "Windshield",
                               "Roof", "RearWindow", "Trunk", "BumperRear", "TaillightLeft", "TaillightRight",
                               "WheelFrontLeft", "WheelFrontRight", "WheelRearLeft", "WheelRearRight"};
// Shared by damages and photos, each of which draws its own region independently.
const char* const kRegions[] = {"front", "left", "right", "rear", "top"};
// Keeps each kind next to a description that fits it, so a row never pairs a dent with a scratch
// text; dent and scratch are listed twice, each with two descriptions.
struct DamageKind {
  const char* kind;
  const char* description;
};
const DamageKind kDamages[] = {{"scratch", "Risco superficial na pintura"},
                               {"dent", "Amassado leve sem perda de pintura"},
                               {"dent", "Amassado com vinco"},
                               {"crack", "Trinca no acabamento"},
                               {"paint", "Pintura queimada pelo sol"},
                               {"broken", "Peça quebrada, necessita substituição"},
                               {"scratch", "Arranhões por chave na lateral"}};
// The repeats weight the draw: light and moderate each appear twice, severe once.
const char* const kSeverities[] = {"light", "light", "moderate", "moderate", "severe"};
const char* const kFuel[] = {"Reserva", "1/4", "1/2", "1/2", "3/4", "Cheio", "Não informado"};
// The three empty entries make an inspection without notes the most common case.
const char* const kNotes[] = {"", "", "", "Cliente relata barulho na suspensão dianteira.",
                              "Veículo entregue com objetos pessoais no porta-malas.",
                              "Luz de injeção acesa no painel.", "Revisão dos 40.000 km."};

// The template the personalization chose ("general", version 1), as the inspection commands
// freeze it on each inspection.
const personalization::ChecklistTemplate& checklist_template() {
  // Looked up on the first call only; if the lookup throws, the static stays uninitialized and the
  // next call tries again.
  static const auto chosen = [] {
    auto found = personalization::find_checklist_template({"general", 1});
    if (!found) throw GenerationFailed(found.error());
    return *found;
  }();
  return chosen;
}

}  // namespace

// Seeded with a fixed 404 so every run draws the same sequence; adding, removing or reordering any
// random call here changes every value after it. Reads the vehicles, customers and employees
// already in World, and appends each inspection to world.inspections for the later phases.
void generate_inspections(World& world) {
  Random random(404);
  // Every inspection starts as a draft, and ?10 fills both created_at and updated_at.
  Statement insert(world.db,
                   "INSERT INTO inspections (id, vehicle_id, inspected_at, responsible, employee_id, mileage, fuel, "
                   "notes, status, checklist_template, created_at, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 'draft', ?9, ?10, ?10)");
  Statement checklist_row(world.db,
                      "INSERT INTO inspection_checklist (inspection_id, item_key, state, notes) VALUES (?1, ?2, ?3, ?4)");
  Statement damage(world.db,
                   "INSERT INTO inspection_damages (id, inspection_id, region, kind, description, notes, "
                   "body_panel_code, severity, removed_at) VALUES (?1, ?2, ?3, ?4, ?5, '', ?6, ?7, ?8)");
  Statement photo(world.db,
                  "INSERT INTO inspection_photos (id, inspection_id, damage_id, region, caption, position, file_name, "
                  "thumbnail_name, width, height, bytes, created_at, removed_at) "
                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
  Statement complete(world.db,
                     "UPDATE inspections SET status='completed', snapshot=?2, completed_at=?3, updated_at=?3, "
                     "version=version+1 WHERE id=?1");
  Statement cancel(world.db,
                   "UPDATE inspections SET status='cancelled', updated_at=?2, version=version+1 WHERE id=?1");
  Statement history(world.db,
                    "INSERT INTO inspection_history (inspection_id, action, actor, detail, created_at) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)");
  const auto& checklist = checklist_template();
  // Serialized once and stored on every inspection.
  const std::string checklist_text = personalization::serialize_checklist_template(checklist);
  // At least 30 even at tiny scales: a factor of 0.0001 gives round(8) = 8, raised to 30.
  const auto total = world.count(80'000, 30);
  // Two and a half damages per inspection on average.
  for (std::int64_t n = 0; n < total; ++n) {
    // Days never decrease as n grows (apart from the Sunday step back), so inspections are written
    // in roughly date order.
    const auto day = World::spread_day(n, total);
    // Only vehicles registered by this day are candidates; with none, the draw is below(1), which
    // is index 0.
    const auto vehicle_index = world.vehicle_on(day, random);
    const auto& vehicle = world.vehicles[vehicle_index];
    const auto& customer = world.customers[vehicle.customer];
    const auto& employee = world.employee_on(day, random);
    const auto moment = World::working_moment(day, random);
    const auto created = stored_instant(moment);
    Inspection inspection{random.uuid(), vehicle_index, day, {}};
    const std::string& id = inspection.id;
    // The mileage chance is drawn first, so the between() draw happens only when a mileage is
    // kept.
    insert.run(id, vehicle.id, local_with_offset(moment), employee.name, employee.id,
               random.chance(30) ? std::nullopt : std::optional<std::int64_t>(random.between(500, 320'000)),
               random.pick(kFuel), random.pick(kNotes), checklist_text, created);
    history.run(id, "created", employee.name, "{}", created);

    std::string checklist_snapshot = "[";
    for (const auto& item : checklist.items) {
      const auto roll = random.below(100);
      // A roll of 0–84 gives regular, 85–94 irregular and 95–99 unchecked; only irregular items
      // carry a note.
      const char* state = roll < 85 ? "regular" : roll < 95 ? "irregular" : "unchecked";
      const char* notes = roll >= 85 && roll < 95 ? "Verificar na entrega" : "";
      checklist_row.run(id, item.key, state, notes);
      // The string starts as "[", so a size above 1 means an item already precedes this one and
      // needs a comma.
      if (checklist_snapshot.size() > 1) checklist_snapshot += ',';
      checklist_snapshot += R"({"key":")" + item.key + R"(","state":")" + state + R"(","notes":)" +
                            json_string(notes) + "}";
    }
    checklist_snapshot += ']';

    const auto damages = random.below(6);
    for (std::int64_t d = 0; d < damages; ++d) {
      const auto damage_id = random.uuid();
      const auto& kind = random.pick(kDamages);
      // A removed damage gets removed_at equal to the creation instant and stays out of
      // damage_ids, so photos never point at it and the snapshot does not count it.
      const bool removed = random.chance(30);
      damage.run(damage_id, id, random.pick(kRegions), kind.kind, kind.description, random.pick(kPanels),
                 random.pick(kSeverities), removed ? std::optional<std::string>(created) : std::nullopt);
      if (!removed) inspection.damage_ids.push_back(damage_id);
    }
    // Zero to two photos, with an occasional third.
    const auto photos = random.below(3) + (random.chance(250) ? 1 : 0);
    for (std::int64_t p = 0; p < photos; ++p) {
      const auto photo_id = random.uuid();
      // Width, height and byte count come from the chosen variant, so each row describes the file
      // written under its name.
      const auto variant_index = static_cast<std::size_t>(random.below(PhotoWriter::kVariants));
      const auto& variant = world.photos->variant(variant_index);
      std::optional<std::string> damage_id;
      // The emptiness test comes first, so below() is never called with zero damages.
      if (!inspection.damage_ids.empty() && random.chance(700))
        damage_id = inspection.damage_ids[static_cast<std::size_t>(random.below(static_cast<std::int64_t>(inspection.damage_ids.size())))];
      photo.run(photo_id, id, damage_id, random.pick(kRegions), random.chance(400) ? "Detalhe do dano" : "", p,
                photo_id + ".jpg", photo_id + ".thumb.jpg", variant.width, variant.height,
                static_cast<std::int64_t>(variant.photo.size()), created,
                random.chance(20) ? std::optional<std::string>(created) : std::nullopt);
      // Queues the files under this photo's id; PhotoWriter::finish in generate_workshop completes
      // them.
      world.photos->add(photo_id, variant_index);
    }

    // Computed before the branch, so the cancel and complete paths share the same finish instant.
    const auto finished = stored_instant(later(moment, random.between(15, 90)));
    // The && skips the chance draw for any day older than ten days before kToday, so only recent
    // inspections can stay drafts.
    if (day >= kToday - 10 && random.chance(300)) {
      // Still being filled in.
    } else if (random.chance(40)) {
      cancel.run(id, finished);
      history.run(id, "cancelled", employee.name, "{}", finished);
    } else {
      // Freezes the customer and vehicle as they are now, the checklist just written and the
      // number of live damages.
      const std::string snapshot =
          R"({"customer":{"id":")" + customer.id + R"(","name":)" + json_string(customer.name) + R"(,"phone":)" +
          json_string(customer.phone) + R"(},"vehicle":{"id":")" + vehicle.id + R"(","plate":")" + vehicle.plate +
          R"(","label":)" + json_string(vehicle.label) + R"(},"checklist":)" + checklist_snapshot +
          R"(,"damages":)" + std::to_string(inspection.damage_ids.size()) + "}";
      complete.run(id, snapshot, finished);
      history.run(id, "completed", employee.name, "{}", finished);
    }
    world.inspections.push_back(std::move(inspection));
  }
}

}  // namespace velno::workshop
