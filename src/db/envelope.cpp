// Canonical command texts of the change envelopes and their per-area size caps.
#include "db/envelope.hpp"

#include <cassert>

#include "db/canonical_json.hpp"

namespace velno::db {
namespace {

// Member writers: `"name":` and the string (false when it is not UTF-8) or null when absent.
bool append_member(std::string& out, std::string_view name, std::string_view text) {
  out += '"';
  out += name;
  out += "\":";
  return append_json_string(out, text);
}

bool append_optional_member(std::string& out, std::string_view name,
                            const std::optional<std::string>& text) {
  if (text) return append_member(out, name, std::string_view(*text));
  out += '"';
  out += name;
  out += "\":null";
  return true;
}

// Each area's cap on its command text, in bytes, and its sentence for a larger text.
struct SizeRule {
  std::size_t cap;
  std::string_view sentence;
};

SizeRule size_rule(ChangeArea area) {
  switch (area) {
    case ChangeArea::service_orders: return {30000, "Operação excede o tamanho permitido."};
    case ChangeArea::agenda: return {20000, "Comando da agenda excede o limite."};
    case ChangeArea::finance: return {30000, "Operação financeira muito grande."};
    case ChangeArea::inventory: return {60000, "Operação muito grande."};
  }
  assert(false && "every area has a size rule");
  return {0, ""};
}

// The written text, or kInvalidCommand when some part of it could not be written.
std::expected<std::string, std::string> finished(std::string&& text, bool written) {
  if (!written) return std::unexpected(std::string(kInvalidCommand));
  return std::move(text);
}

}  // namespace

bool serialize_payload_field(std::string& out, const nlohmann::json& payload) {
  out += "\"payload\":";
  return append_canonical_json(out, payload);
}

void serialize_expected_version_field(std::string& out, std::optional<std::int64_t> version) {
  out += "\"expected_version\":";
  if (version) {
    append_json_integer(out, *version);
  } else {
    out += "null";
  }
}

std::expected<std::string, std::string> serialize_change_envelope(const CommandEnvelope& envelope) {
  std::string out;
  out.reserve(128);
  out += '{';
  bool ok = append_member(out, "request_id", envelope.request_id);
  out += ',';
  ok = ok && append_member(out, "employee_id", envelope.employee_id);
  out += ',';
  ok = ok && append_member(out, "action", envelope.action);
  out += ',';
  ok = ok && append_optional_member(out, "entity_id", envelope.entity_id);
  out += ',';
  serialize_expected_version_field(out, envelope.expected_version);
  out += ',';
  ok = ok && serialize_payload_field(out, envelope.payload);
  out += '}';
  return finished(std::move(out), ok);
}

std::expected<std::string, std::string> serialize_order_change(const OrderChange& change) {
  std::string out;
  out.reserve(128);
  out += '{';
  bool ok = true;
  if (change.source) {
    ok = append_member(out, "source", *change.source);
    out += ',';
  }
  ok = ok && append_member(out, "id", change.id);
  out += ",\"expected_version\":";
  append_json_integer(out, change.expected_version);
  out += ',';
  ok = ok && append_member(out, "request_id", change.request_id);
  out += ',';
  ok = ok && append_member(out, "employee_id", change.employee_id);
  out += ',';
  ok = ok && append_member(out, "action", change.action);
  out += ',';
  ok = ok && serialize_payload_field(out, change.payload);
  out += '}';
  return finished(std::move(out), ok);
}

std::expected<std::string, std::string> serialize_create_order(const CreateOrder& order) {
  std::string out;
  out.reserve(128);
  out += '{';
  bool ok = append_member(out, "request_id", order.request_id);
  out += ',';
  ok = ok && append_optional_member(out, "source_revision_id", order.source_revision_id);
  out += ',';
  ok = ok && append_member(out, "customer_id", order.customer_id);
  out += ',';
  ok = ok && append_member(out, "vehicle_id", order.vehicle_id);
  out += ',';
  ok = ok && append_optional_member(out, "employee_id", order.employee_id);
  out += ',';
  ok = ok && append_optional_member(out, "inspection_id", order.inspection_id);
  out += ',';
  ok = ok && append_member(out, "due_date", order.due_date);
  out += ',';
  ok = ok && append_member(out, "notes", order.notes);
  out += '}';
  return finished(std::move(out), ok);
}

std::size_t command_size_cap(ChangeArea area) { return size_rule(area).cap; }

std::expected<void, std::string> check_command_size(ChangeArea area, std::string_view text) {
  const SizeRule rule = size_rule(area);
  if (text.size() > rule.cap) return std::unexpected(std::string(rule.sentence));
  return {};
}

}  // namespace velno::db
