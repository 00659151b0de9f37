// Charging a service order (see order_charge.hpp).
#include "finance/order_charge.hpp"

#include <array>

#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/text.hpp"
#include "db/rows.hpp"
#include "db/statement.hpp"
#include "finance/ledger.hpp"
#include "finance/order_finance_view.hpp"
#include "finance/payment_details.hpp"
#include "finance/stored_text.hpp"
#include "finance/title_sources.hpp"
#include "finance/titles.hpp"
#include "json/canonical_json.hpp"
#include "json/json_fields.hpp"
#include "json/record_reader.hpp"

namespace velno::finance {
namespace {

// An authorization's channel must equal one of these texts exactly, with no trimming or case
// folding.
constexpr std::array<std::string_view, 5> kChannels{"presential", "phone", "whatsapp", "email", "other"};

// The JSON held as text in `row[member]`; a member that is missing or not a text reads as the
// empty text and is refused like any unreadable one.
std::expected<nlohmann::json, std::string> read_commercial_json(const nlohmann::json& row, std::string_view member,
                                                                std::string_view refusal = kInvalidCommercialOrigin) {
  // A member that read_stored_text cannot read, or a missing one, answers `refusal`, which callers
  // vary by what was being read.
  auto value = json::read_stored_text<nlohmann::json>(json::json_str_field(row, member));
  if (!value) return std::unexpected(std::string(refusal));
  return std::move(*value);
}

// The first row of `sql` run with `id`, or none.
std::expected<std::optional<nlohmann::json>, std::string> first_row(sqlite3* db, std::string_view sql,
                                                                    std::string_view id) {
  // query_rows_json gathers every matching row; when several match, as a live-title query without
  // ORDER BY may, the first one returned is taken.
  auto rows = TRY(db::query_rows_json(db, sql, id));
  if (rows.empty()) return std::nullopt;
  return std::move(rows[0]);
}

// What a new title of the charge takes from its commercial origin.
struct NewCharge {
  std::int64_t amount_cents = 0;
  std::string party_name;
  // Points at the literal "estimate" or "manual" set in charge_service_order, so it outlives the
  // struct.
  std::string_view source_kind;
  // Both stay empty for a manual charge.
  std::optional<std::string> source_id{};
  std::optional<std::string> source_snapshot{};
};

// The charged title and how it was found.
struct Charged {
  std::string title_id;
  std::int64_t amount_cents = 0;
  // True when an existing title is taken instead of a new one inserted.
  bool reused = false;
};

std::expected<void, std::string> validate_authorization(const Authorization& authorization) {
  // The bounds are: amount 1 to kMaxCents, representative 2 to 120, reference up to 160 and notes
  // 3 to 2000 characters.
  TRY(require_positive_amount(authorization.amount_cents));
  // The link's guard measures the representative as it is kept, untrimmed.
  TRY(require_stored_length(authorization.representative, 2, 120, ColumnLength::trimmed));
  TRY(check_text_length(authorization.reference, 0, 160));
  TRY(check_text_length(authorization.notes, 3, 2000));
  TRY(validate_effective_datetime(authorization.occurred_at, std::nullopt));
  if (std::ranges::find(kChannels, authorization.channel) == kChannels.end()) {
    return std::unexpected("Meio de autorização inválido.");
  }
  return {};
}

// The customer's name in the order's identity, as a title's counterpart must hold it.
std::expected<std::string, std::string> identity_customer_name(const nlohmann::json& order) {
  // An unreadable identity answers kInvalidCommercialOrigin's sentence.
  const auto identity = TRY(read_commercial_json(order, "identity"));
  const nlohmann::json* name = nullptr;
  if (const auto customer = identity.find("customer"); customer != identity.end()) {  // end() for a non-object
    if (const auto member = customer->find("name"); member != customer->end()) name = &*member;
  }
  // An empty name would reach the title's column rule as the database's general sentence.
  if (!name || !name->is_string() ||
      !require_stored_length(name->get_ref<const std::string&>(), 1, 200, ColumnLength::trimmed)) {
    return std::unexpected("Identidade comercial da OS inválida.");
  }
  // The name is answered as the identity holds it and becomes the title's party_name.
  return name->get<std::string>();
}

// Inserts the receivable title of the charge and answers its id.
std::expected<Charged, std::string> create_charge_title(sqlite3* db, const nlohmann::json& order, const Charge& charge,
                                                        const NewCharge& origin) {
  // An estimate's reference_cents reaches here unchecked, so its range is checked before the
  // insert; an authorised amount was already checked in validate_authorization.
  TRY(require_positive_amount(origin.amount_cents));
  // A due date is demanded only when a title is created; a reused title keeps its own.
  if (!charge.due_date) return std::unexpected("Informe o vencimento da nova cobrança.");
  TRY(parse_finance_date(*charge.due_date));
  const std::string id = new_record_id();
  const auto number = TRY(next_title_number(db));
  const std::string description = "OS " + document_number(json::json_i64_field(order, "number"));
  // A customer_id that is not text, such as a null, is passed as nullopt.
  const auto& customer = order["customer_id"];
  const std::optional<std::string> customer_id =
      customer.is_string() ? std::optional<std::string>(customer.get<std::string>()) : std::nullopt;
  // Direction, category and party kind are fixed; a schema refusal of the insert is worded by
  // finance_constraint_message.
  TRY(map_error(db::execute(db,
                            "INSERT INTO finance_titles(id,number,direction,category,description,amount_cents,due_date,"
                            "party_kind,customer_id,party_name,source_kind,source_id,source_snapshot,notes) VALUES(?1,?2,"
                            "'receivable','Serviços',?3,?4,?5,'customer',?6,?7,?8,?9,?10,?11)",
                            {id, number, description, origin.amount_cents, *charge.due_date, customer_id,
                             origin.party_name, origin.source_kind, origin.source_id, origin.source_snapshot,
                             charge.notes}),
                finance_constraint_message));
  return Charged{.title_id = id, .amount_cents = origin.amount_cents, .reused = false};
}

// A live title of the same commercial origin, taken as the order's charge when its terms match.
std::expected<Charged, std::string> take_existing_title(sqlite3* db, const nlohmann::json& order, const Charge& charge,
                                                        const nlohmann::json& title, const nlohmann::json* source) {
  // The customer ids are compared as JSON values, so two nulls match; any other customer, or a
  // payable title, refuses instead of creating a second charge.
  if (title["customer_id"] != order["customer_id"] || json::json_str_field(title, "direction") != "receivable") {
    return std::unexpected("Cobrança existente possui contraparte incompatível; não será duplicada.");
  }
  const std::string title_id = json::json_str_field(title, "id");
  // For an estimate order the title must carry the same approved revision and amount: a title of
  // 150000 cents against a reference of 120000 refuses, as does one frozen from another revision.
  if (source) {
    const auto snapshot = TRY(read_commercial_json(title, "source_snapshot"));
    // A snapshot without revision_id yields null, which never equals the order's text revision id,
    // so it refuses.
    const auto revision = snapshot.is_object() && snapshot.contains("revision_id") ? snapshot["revision_id"]
                                                                                   : nlohmann::json();
    if (revision != order["source_revision_id"] ||
        json::json_i64_field(title, "amount_cents") != json::json_i64_field(*source, "reference_cents")) {
      return std::unexpected(
          "Já existe cobrança de outra revisão ou valor divergente. Consulte o título e resolva a autorização "
          "comercial; nenhuma cobrança nova foi criada.");
    }
  } else if (charge.authorization) {
    const auto link = TRY(first_row(db, "SELECT commercial_snapshot FROM finance_order_links WHERE title_id=?1", title_id));
    // No link row reads as an empty object, whose missing member refuses with "Autorização
    // inválida.".
    const auto snapshot = TRY(read_commercial_json(link.value_or(nlohmann::json::object()), "commercial_snapshot",
                                                   "Autorização inválida."));
    const auto recorded = snapshot.is_object() && snapshot.contains("authorization") ? snapshot["authorization"]
                                                                                     : nlohmann::json();
    if (recorded != authorization_to_value(*charge.authorization)) {
      return std::unexpected("A OS já possui cobrança autorizada diferente. Consulte a cobrança existente.");
    }
  }
  // The amount answered is the title's own, not the payload's.
  return Charged{.title_id = title_id, .amount_cents = json::json_i64_field(title, "amount_cents"), .reused = true};
}

// The frozen commercial terms of the link.
std::expected<std::string, std::string> commercial_snapshot(const nlohmann::json& order, const Charge& charge,
                                                            const Charged& charged, const nlohmann::json* source) {
  const auto identity = TRY(read_commercial_json(order, "identity"));
  // A missing authorization or source is kept as null, so every snapshot has the same seven
  // members.
  const nlohmann::json snapshot{
      {"order_id", order["id"]},
      {"number", order["number"]},
      {"identity", identity},
      {"revision_id", order["source_revision_id"]},
      {"amount_cents", charged.amount_cents},
      {"authorization", charge.authorization ? authorization_to_value(*charge.authorization) : nlohmann::json()},
      {"approved_source", source ? *source : nlohmann::json()},
  };
  std::string text;
  // Written as canonical JSON text for the link's commercial_snapshot column.
  json::append_canonical_json(text, snapshot);
  return text;
}

}  // namespace

std::expected<Charge, std::string> decode_charge_payload(const nlohmann::json& payload) {
  return decode_payload<Charge>(payload);
}

// Fields are copied exactly as received; take_existing_title compares this whole object with the
// recorded one, so any difference refuses.
nlohmann::json authorization_to_value(const Authorization& authorization) {
  return {{"amount_cents", authorization.amount_cents}, {"representative", authorization.representative},
          {"channel", authorization.channel},           {"occurred_at", authorization.occurred_at},
          {"reference", authorization.reference},       {"notes", authorization.notes}};
}

std::expected<nlohmann::json, std::string> charge_service_order(sqlite3* db, const FinanceCommand& command,
                                                                std::string_view event_id) {
  const auto charge = TRY(decode_charge_payload(command.payload));
  // The notes become the new title's notes, which the column measures whole.
  TRY(require_stored_length(charge.notes, 3, 2000, ColumnLength::whole));
  // Without explicit confirmation, nothing is read past the payload checks.
  if (!charge.confirmed) return std::unexpected("Confirme explicitamente a geração ou vínculo da cobrança.");
  if (!command.entity_id) return std::unexpected("Selecione a OS.");
  // SELECT * brings the order's version for require_finance_version, which refuses a stale or
  // missing expected version.
  const auto found = TRY(first_row(db, "SELECT * FROM service_orders WHERE id=?1", *command.entity_id));
  if (!found) return std::unexpected("OS não encontrada.");
  const nlohmann::json& order = *found;
  TRY(require_finance_version(order, command.expected_version));
  // A cancelled order is refused before any title lookup, even when it is already charged.
  if (json::json_str_field(order, "status") == "cancelled") {
    return std::unexpected("OS cancelada: consulte o financeiro existente; nova cobrança exige resolução comercial.");
  }
  const std::string order_id = json::json_str_field(order, "id");
  // The order counts as from an estimate exactly when source_revision_id is text; this choice
  // decides both the title lookup and the terms checked.
  const bool from_estimate = order["source_revision_id"].is_string();

  std::optional<nlohmann::json> source;
  std::optional<nlohmann::json> live;
  NewCharge origin;
  if (from_estimate) {
    // The approved revision's source is read first; a failure there answers before anything else
    // is looked up.
    source = TRY(order_finance_source(db, "estimate", json::json_str_field(order, "source_revision_id")));
    // An authorization is refused for an estimate order even when a title already exists, so the
    // amount always comes from the revision.
    if (charge.authorization) {
      return std::unexpected(
          "Use o valor da revisão aprovada. Adicionais exigem nova autorização comercial em orçamento próprio.");
    }
    const std::string estimate_id = json::json_str_field(*source, "source_id");
    // The live title is found by its estimate, not by a link, so a title of the same estimate
    // created elsewhere is found and then checked by take_existing_title.
    live = TRY(first_row(db,
                         "SELECT t.* FROM finance_titles t WHERE t.source_kind='estimate' AND t.source_id=?1 AND "
                         "t.cancelled_at IS NULL",
                         estimate_id));
    if (!live) {
      std::string snapshot;
      json::append_canonical_json(snapshot, *source);
      // The source is frozen as canonical text into the new title, and its reference_cents becomes
      // the amount.
      origin = {.amount_cents = json::json_i64_field(*source, "reference_cents"),
                .party_name = json::json_str_field(*source, "party_name"),
                .source_kind = "estimate",
                .source_id = estimate_id,
                .source_snapshot = std::move(snapshot)};
    }
  } else {
    // A standalone order's live title can only be one linked to this order.
    live = TRY(first_row(db,
                         "SELECT t.* FROM finance_titles t JOIN finance_order_links l ON l.title_id=t.id WHERE "
                         "l.order_id=?1 AND t.cancelled_at IS NULL",
                         order_id));
    if (!live) {
      // A draft is refused only when nothing is charged yet, so an existing title can still be
      // confirmed.
      if (json::json_str_field(order, "status") == "draft") {
        return std::unexpected("Abra a OS avulsa antes de autorizar sua cobrança.");
      }
      if (!charge.authorization) {
        return std::unexpected(
            "OS sem valor comercial definido. Registre autorização explícita do cliente; nenhuma cobrança foi criada.");
      }
      // The authorization is validated only when it will create the title; when a title exists it
      // is compared instead.
      TRY(validate_authorization(*charge.authorization));
      auto customer_name = TRY(identity_customer_name(order));
      origin = {.amount_cents = charge.authorization->amount_cents,
                .party_name = std::move(customer_name),
                .source_kind = "manual"};
    }
  }
  // Null for a standalone order, which makes take_existing_title compare the authorization instead
  // of the revision.
  const nlohmann::json* approved = source ? &*source : nullptr;
  const auto charged = TRY(live ? take_existing_title(db, order, charge, *live, approved)
                                : create_charge_title(db, order, charge, origin));

  nlohmann::json result{{"title_id", charged.title_id}, {"order_id", order_id}, {"reused", charged.reused},
                        {"already_linked", false}};
  // A new title never passes this check; a reused one may already be linked to this order, and
  // then nothing is written and already_linked answers true.
  auto linked = TRY(db::Statement::prepare(
      db, "SELECT EXISTS(SELECT 1 FROM finance_order_links WHERE title_id=?1 AND order_id=?2)",
      {charged.title_id, order_id}));
  TRY(linked.step());
  if (linked.integer(0) != 0) {
    result["already_linked"] = true;
    return result;
  }
  const auto snapshot = TRY(commercial_snapshot(order, charge, charged, approved));
  // The link records a revision only for an estimate order.
  const std::optional<std::string> revision_id =
      from_estimate ? std::optional<std::string>(json::json_str_field(order, "source_revision_id")) : std::nullopt;
  // A refusal of the link insert is worded by finance_constraint_message and leaves any title
  // inserted above to the caller's rollback.
  TRY(map_error(db::execute(db,
                            "INSERT INTO finance_order_links(title_id,order_id,revision_id,commercial_snapshot,event_id) "
                            "VALUES(?1,?2,?3,?4,?5)",
                            {charged.title_id, order_id, revision_id, snapshot, event_id}),
                finance_constraint_message));
  return result;
}

std::expected<void, std::string> charge_order(const FinanceCommand& command, db::ChangeContext& context) {
  auto result = TRY(charge_service_order(context.db, command, context.event_id));
  context.target_id = json::json_str_field(result, "title_id");
  // An already linked charge sets unchanged, so no event is written for it.
  context.unchanged = result["already_linked"] == true;
  // The whole result, already_linked included, becomes the detail's after.
  context.detail["after"] = std::move(result);
  return {};
}

}  // namespace velno::finance
