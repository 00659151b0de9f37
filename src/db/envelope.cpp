// Canonical command texts of the change envelopes and their per-area size caps.
#include "db/envelope.hpp"

#include <cassert>

#include "json/canonical_json.hpp"

namespace velno::db {
namespace {

using json::append_canonical_json;
using json::append_json_integer;
using json::append_json_string;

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

// `"payload":` and the canonical payload; false when it cannot be written.
bool serialize_payload_field(std::string& out, const nlohmann::json& payload) {
  out += "\"payload\":";
  return append_canonical_json(out, payload);
}

// `"expected_version":` with the integer or null.
void serialize_expected_version_field(std::string& out, std::optional<std::int64_t> version) {
  out += "\"expected_version\":";
  if (version) {
    append_json_integer(out, *version);
  } else {
    out += "null";
  }
}

// One compact JSON object, member by member in the order written, commas between. A string
// that is not well-formed UTF-8 (or a payload that cannot be written) makes the whole text
// kInvalidCommand.
class ObjectText {
 public:
  ObjectText() {
    out_.reserve(128);
    out_ += '{';
  }
  ObjectText& text(std::string_view name, std::string_view value) {
    key(name);
    written_ = append_json_string(out_, value) && written_;
    return *this;
  }
  // null when absent
  ObjectText& optional_text(std::string_view name, const std::optional<std::string>& value) {
    if (value) return text(name, *value);
    key(name);
    out_ += "null";
    return *this;
  }
  ObjectText& expected_version(std::optional<std::int64_t> version) {
    separate();
    serialize_expected_version_field(out_, version);
    return *this;
  }
  ObjectText& payload(const nlohmann::json& payload) {
    separate();
    written_ = serialize_payload_field(out_, payload) && written_;
    return *this;
  }
  std::expected<std::string, std::string> finish() {
    out_ += '}';
    return finished(std::move(out_), written_);
  }

 private:
  void separate() {
    if (out_.size() > 1) out_ += ',';
  }
  void key(std::string_view name) {
    separate();
    out_ += '"';
    out_ += name;
    out_ += "\":";
  }
  std::string out_;
  bool written_ = true;
};

}  // namespace

std::expected<std::string, std::string> serialize_change_envelope(const CommandEnvelope& envelope) {
  return ObjectText()
      .text("request_id", envelope.request_id)
      .text("employee_id", envelope.employee_id)
      .text("action", envelope.action)
      .optional_text("entity_id", envelope.entity_id)
      .expected_version(envelope.expected_version)
      .payload(envelope.payload)
      .finish();
}

std::expected<std::string, std::string> serialize_order_change(const OrderChange& change) {
  ObjectText text;
  if (change.source) text.text("source", *change.source);  // left out when absent
  return text.text("id", change.id)
      .expected_version(change.expected_version)
      .text("request_id", change.request_id)
      .text("employee_id", change.employee_id)
      .text("action", change.action)
      .payload(change.payload)
      .finish();
}

std::expected<std::string, std::string> serialize_create_order(const CreateOrder& order) {
  return ObjectText()
      .text("request_id", order.request_id)
      .optional_text("source_revision_id", order.source_revision_id)
      .text("customer_id", order.customer_id)
      .text("vehicle_id", order.vehicle_id)
      .optional_text("employee_id", order.employee_id)
      .optional_text("inspection_id", order.inspection_id)
      .text("due_date", order.due_date)
      .text("notes", order.notes)
      .finish();
}

std::size_t command_size_cap(ChangeArea area) { return size_rule(area).cap; }

std::expected<void, std::string> check_command_size(ChangeArea area, std::string_view text) {
  const SizeRule rule = size_rule(area);
  if (text.size() > rule.cap) return std::unexpected(std::string(rule.sentence));
  return {};
}

}  // namespace velno::db
