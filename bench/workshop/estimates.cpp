// Estimates: 100,000 over the ten years, half of them from an inspection, each with one or two
// revisions (150,000) of about ten items (1.5 M), written as the estimate commands do: a draft
// with its items, issued with its snapshot, then approved, refused, cancelled or left
// unanswered, with the decision and the events; a revised estimate's first revision is
// cancelled when the second is issued. A few recent ones are still drafts.
#include <string>

#include "workshop/sql.hpp"
#include "workshop/world.hpp"

namespace velno::workshop {
namespace {

// One kind of catalogue line: prices are in cents per unit, and hours marks labour billed in half
// hours.
struct ItemModel {
  const char* category;
  const char* description;
  const char* unit;
  std::int64_t price_low, price_high;  // cents per unit
  bool hours;                          // quantity in half hours
};
// Each item is drawn from this catalogue; its category later decides the cost, the damage links
// and the "custom" label.
const ItemModel kItems[] = {
    {"labor", "Mão de obra mecânica", "hour", 12000, 18000, true},
    {"labor", "Diagnóstico com scanner", "service", 15000, 25000, false},
    {"parts", "Pastilha de freio dianteira", "unit", 9000, 32000, false},
    {"parts", "Disco de freio ventilado", "unit", 15000, 48000, false},
    {"parts", "Filtro de óleo", "unit", 2500, 7000, false},
    {"parts", "Filtro de ar do motor", "unit", 3000, 9000, false},
    {"parts", "Amortecedor dianteiro", "unit", 25000, 90000, false},
    {"parts", "Kit de embreagem", "unit", 60000, 180000, false},
    {"parts", "Correia dentada com tensor", "unit", 18000, 52000, false},
    {"materials", "Óleo de motor 5W30 sintético", "liter", 4500, 8900, false},
    {"materials", "Fluido de freio DOT 4", "liter", 3500, 6000, false},
    {"bodywork", "Reparo de amassado em porta", "service", 25000, 90000, false},
    {"bodywork", "Funilaria de para-choque", "service", 20000, 70000, false},
    {"paint", "Pintura de peça com verniz", "service", 35000, 120000, false},
    {"paint", "Polimento técnico", "service", 15000, 40000, false},
    {"electrical", "Troca de lâmpadas e revisão elétrica", "service", 8000, 25000, false},
    {"ac", "Higienização e carga de gás do ar-condicionado", "service", 18000, 35000, false},
    {"tires", "Alinhamento e balanceamento", "service", 12000, 22000, false},
    {"outsourced", "Retífica de cabeçote (terceirizado)", "service", 80000, 250000, false},
    {"custom", "Instalação de acessório", "service", 10000, 60000, false}};
// "whatsapp" is listed twice among the decision channels.
const char* const kChannels[] = {"presential", "phone", "whatsapp", "whatsapp", "email", "other"};

// An item as it was written, kept so that the snapshot can list it once all rows are inserted.
struct Item {
  std::string id;
  const ItemModel* model;
  std::int64_t quantity_milli, price_cents;
};

// A revision's items and money totals, filled while its items are written and then serialized into
// snapshot.
struct Revision {
  std::string id;
  std::vector<Item> items;
  std::int64_t subtotal = 0, discount = 0, total = 0;
  std::string snapshot;
};

}  // namespace

// Writes each estimate's rows through prepared statements in the order the commands follow:
// create, then issue, then settle. Approved revisions are collected in world.approved for later
// generators.
void generate_estimates(World& world) {
  Random random(505);
  Statement estimate(world.db, "INSERT INTO estimates (id, number, created_at) VALUES (?1, ?2, ?3)");
  Statement revision(world.db,
                     "INSERT INTO estimate_revisions (id, estimate_id, revision, customer_id, vehicle_id, employee_id, "
                     "inspection_id, issue_date, valid_until, notes, conditions, discount_kind, discount_value, "
                     "created_at, updated_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?14)");
  Statement item(world.db,
                 "INSERT INTO estimate_items (id, revision_id, position, category, category_label, description, unit, "
                 "quantity_milli, price_cents, cost_cents, notes, source_damage_id) "
                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, '', ?11)");
  Statement issue(world.db,
                  "UPDATE estimate_revisions SET status='issued', snapshot=?2, version=version+1, updated_at=?3 "
                  "WHERE id=?1");
  Statement settle(world.db,
                   "UPDATE estimate_revisions SET status=?2, version=version+1, updated_at=?3 WHERE id=?1");
  Statement decision(world.db,
                     "INSERT INTO estimate_decisions (id, revision_id, action, occurred_at, employee_id, employee_name, "
                     "representative, channel, notes, reference, recorded_at) "
                     "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '', ?9, ?4)");
  Statement event(world.db,
                  "INSERT INTO estimate_events (revision_id, action, detail, created_at) VALUES (?1, ?2, ?3, ?4)");

  const auto total = world.count(100'000, 40);
  const auto inspections = static_cast<std::int64_t>(world.inspections.size());
  for (std::int64_t n = 0; n < total; ++n) {
    // Estimate n's day comes from its position within total, which spreads the estimates over the
    // history.
    const auto day = World::spread_day(n, total);
    const Inspection* inspection = nullptr;
    if (random.chance(500)) {
      // Takes the inspection at the same relative position, so with 100 estimates and 50
      // inspections, estimate 10 gets inspection 5. It is used only if it took place on or before
      // the estimate's day.
      const auto& candidate = world.inspections[static_cast<std::size_t>(n * inspections / total)];
      if (candidate.day <= day) inspection = &candidate;
    }
    // An estimate tied to an inspection is for that inspection's vehicle; otherwise a vehicle is
    // drawn for the day.
    const auto vehicle_index = inspection ? inspection->vehicle : world.vehicle_on(day, random);
    const auto& vehicle = world.vehicles[vehicle_index];
    const auto& customer = world.customers[vehicle.customer];
    const auto& employee = world.employee_on(day, random);
    const auto moment = World::working_moment(day, random);
    const auto estimate_id = random.uuid();
    // Estimate numbers run from 1, in loop order.
    estimate.run(estimate_id, n + 1, stored_instant(moment));

    const int revisions = random.chance(500) ? 2 : 1;
    for (int r = 1; r <= revisions; ++r) {
      const bool last = r == revisions;
      // Revision 1 falls on the estimate's day, and revision 2 falls between 1 and 5 days later.
      const auto revision_day = day + (r - 1) * random.between(1, 5);
      // Clamped to the day before kToday, so no revision is dated today or later.
      const auto at = World::working_moment(std::min(revision_day, kToday - 1), random);
      Revision rev{random.uuid(), {}, 0, 0, 0, {}};
      const bool percent = random.chance(150);
      // The discount kind is drawn first. A percent revision stores 500 in hundredths of a
      // percent; a fixed one stores 5000 cents or zero.
      const std::int64_t discount_value = percent ? 500 : random.chance(100) ? 5000 : 0;
      // issue_date is the revision's day and valid_until is 15 days later; only revision 2 carries
      // the note.
      revision.run(rev.id, estimate_id, r, customer.id, vehicle.id, employee.id,
                   inspection ? std::optional<std::string>(inspection->id) : std::nullopt, civil_date(at.day),
                   civil_date(at.day + 15), r > 1 ? "Revisão conforme conversa com o cliente." : "",
                   "Validade de 15 dias. Peças sujeitas à disponibilidade.", percent ? "percent" : "fixed",
                   discount_value, stored_instant(at));
      const auto items = random.between(4, 16);
      // Index into the inspection's damage ids, restarted for each revision.
      std::size_t damage = 0;
      for (std::int64_t p = 0; p < items; ++p) {
        const auto& model = random.pick(kItems);
        // Quantities are in thousandths: labour takes 500 to 6000 (half an hour to six hours),
        // liters take 1000 to 5000, and anything else takes 1000 or 2000.
        const std::int64_t quantity = model.hours ? 500 * random.between(1, 12)
                                      : std::string_view(model.unit) == "liter" ? 1000 * random.between(1, 5)
                                                                                : 1000 * random.between(1, 2);
        // The bounds are divided by 100 and the draw is multiplied back, so prices are multiples
        // of 100 cents: 9000 to 32000 becomes a draw of 90 to 320, times 100.
        const auto price = random.between(model.price_low / 100, model.price_high / 100) * 100;
        std::optional<std::string> source_damage;
        const std::string_view category = model.category;
        // Bodywork and paint items take the inspection's damage ids in order, each at most once
        // per revision; once the ids run out, further such items get no link.
        if (inspection && (category == "bodywork" || category == "paint") && damage < inspection->damage_ids.size())
          source_damage = inspection->damage_ids[damage++];
        Item row{random.uuid(), &model, quantity, price};
        item.run(row.id, rev.id, p, model.category, category == "custom" ? "Acessórios" : "", model.description,
                 model.unit, quantity, price,
                 category == "parts" || category == "materials" ? std::optional<std::int64_t>(price * 6 / 10) : std::nullopt,
                 source_damage);
        // A line's amount in cents is quantity_milli × price / 1000, so 1500 × 12000 gives 18000.
        rev.subtotal += quantity * price / 1000;
        rev.items.push_back(std::move(row));
      }
      // A percent discount is in hundredths of a percent: subtotal 200000 at 500 gives 10000. A
      // fixed discount is capped at the subtotal, so the total never goes below zero.
      rev.discount = percent ? rev.subtotal * discount_value / 10000 : std::min(discount_value, rev.subtotal);
      rev.total = rev.subtotal - rev.discount;
      // The snapshot JSON is built by hand. Ids and the plate go in as they are, while names and
      // labels pass through json_string.
      rev.snapshot = R"({"estimate_id":")" + estimate_id + R"(","revision_id":")" + rev.id + R"(","number":)" +
                     std::to_string(n + 1) + R"(,"revision":)" + std::to_string(r) +
                     R"(,"identity":{"customer":{"id":")" + customer.id + R"(","name":)" + json_string(customer.name) +
                     R"(},"vehicle":{"id":")" + vehicle.id + R"(","plate":")" + vehicle.plate + R"(","label":)" +
                     json_string(vehicle.label) + R"(}},"items":[)";
      for (std::size_t i = 0; i < rev.items.size(); ++i) {
        const auto& row = rev.items[i];
        if (i > 0) rev.snapshot += ',';
        rev.snapshot += R"({"id":")" + row.id + R"(","description":)" + json_string(row.model->description) +
                        R"(,"quantity_milli":)" + std::to_string(row.quantity_milli) + R"(,"price_cents":)" +
                        std::to_string(row.price_cents) + "}";
      }
      rev.snapshot += R"(],"totals":{"subtotal":)" + std::to_string(rev.subtotal) + R"(,"discount":)" +
                      std::to_string(rev.discount) + R"(,"total":)" + std::to_string(rev.total) + "}}";
      const auto created = stored_instant(at);
      // Every revision gets a "created" event, drafts included.
      event.run(rev.id, "created", R"({"revision":)" + std::to_string(r) + "}", created);

      // Only the last revision of an estimate dated within the 12 days before kToday may stay a
      // draft; continue skips issuing and any decision.
      if (last && day >= kToday - 12 && random.chance(250)) continue;  // still a draft
      // Issued 10 to 120 minutes after creation; later may carry it past midnight.
      const auto issued = stored_instant(later(at, random.between(10, 120)));
      issue.run(rev.id, rev.snapshot, issued);
      event.run(rev.id, "issued", R"({"total":)" + std::to_string(rev.total) + "}", issued);
      // A revision that isn't last is the first of two. It is cancelled on the day after the
      // estimate, clamped before kToday, and gets no decision.
      if (!last) {
        const auto superseded = stored_instant(World::working_moment(std::min(day + 1, kToday - 1), random));
        settle.run(rev.id, "cancelled", superseded);
        event.run(rev.id, "cancelled", R"({"reason":"revised"})", superseded);
        continue;
      }
      // A roll below 62 approves, 62 to 79 refuses, 80 to 94 leaves the revision unanswered, and
      // 95 or above cancels it.
      const auto roll = random.below(100);
      const char* action = roll < 62 ? "approved" : roll < 80 ? "refused" : roll < 95 ? nullptr : "cancelled";
      if (action == nullptr) continue;  // never answered
      // Decided 0 to 6 days after the revision's day, and never on or after kToday.
      const auto decided = World::working_moment(std::min(at.day + random.between(0, 6), kToday - 1), random);
      const auto decided_at = stored_instant(decided);
      settle.run(rev.id, action, decided_at);
      // The employee who wrote the revision also records the decision, and the customer's name
      // stands as the representative.
      decision.run(random.uuid(), rev.id, action, decided_at, employee.id, employee.name, customer.name,
                   random.pick(kChannels), random.chance(300) ? "Autorizado por mensagem" : "");
      event.run(rev.id, action, "{}", decided_at);
      if (std::string_view(action) == "approved") {
        // Keeps what later steps need from an approved revision: ids, snapshot, inspection,
        // vehicle index, total and decision day. The item ids are filled in next.
        ApprovedRevision approved{rev.id, estimate_id, rev.snapshot,
                                  inspection ? std::optional<std::string>(inspection->id) : std::nullopt,
                                  {}, vehicle_index, rev.total, decided.day};
        for (const auto& row : rev.items) approved.item_ids.push_back(row.id);
        world.approved.push_back(std::move(approved));
      }
    }
  }
}

}  // namespace velno::workshop
