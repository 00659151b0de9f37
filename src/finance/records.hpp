// The finance input records: the envelope of `change_finance` and the payload record of each of
// its actions, declared once for the shared record reader (undeclared keys refused). Decoding
// checks shape only; the rules live with the actions.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "db/envelope.hpp"
#include "json/json_document.hpp"
#include "json/record_reader.hpp"

namespace velno::finance {

// Every payload that does not decode, whatever the fault: the reader's own text is not shown.
inline constexpr auto kInvalidFinanceFields = "Campos financeiros inválidos.";

// The whole `input` of `change_finance`: the change envelope, named for the bridge's texts.
struct FinanceCommand : db::CommandEnvelope {
  static const json::RecordSpec<FinanceCommand>& spec();
};

struct Account {  // account_save
  std::string name;
  std::string kind;
  bool allow_negative = false;
  std::int64_t opening_cents = 0;
  std::string entry_date;
  std::string notes;
  static const json::RecordSpec<Account>& spec();
};

struct Archive {  // account_archive
  bool archived = false;
  static const json::RecordSpec<Archive>& spec();
};

struct Adjustment {  // account_adjust
  std::int64_t signed_cents = 0;
  std::string entry_date;
  std::string notes;
  static const json::RecordSpec<Adjustment>& spec();
};

struct Title {  // title_create
  std::string category;
  std::string direction;
  std::string description;
  std::int64_t amount_cents = 0;
  std::string due_date;
  std::string party_kind;
  std::optional<std::string> party_id;
  std::string party_name;
  std::string source_kind;
  std::optional<std::string> source_id;
  std::string notes;
  static const json::RecordSpec<Title>& spec();
};

struct TitleEdit {  // title_edit
  std::string category;
  std::string description;
  std::int64_t amount_cents = 0;
  std::string due_date;
  std::string notes;
  std::string reason;
  static const json::RecordSpec<TitleEdit>& spec();
};

struct Note {  // title_note, title_cancel
  std::string notes;
  static const json::RecordSpec<Note>& spec();
};

// The last three fields of a payment and of its reversal say how the money moved; they are
// optional for decoding only (the payment details refuse their absence).
struct Payment {  // payment
  std::string account_id;
  std::int64_t account_expected_version = 0;
  std::int64_t amount_cents = 0;
  std::string entry_date;
  std::string notes;
  std::optional<std::string> payment_method;
  std::optional<std::string> occurred_at;
  std::optional<std::string> payment_reference;
  static const json::RecordSpec<Payment>& spec();
};

struct PaymentReverse {  // payment_reverse
  std::int64_t account_expected_version = 0;
  std::int64_t title_expected_version = 0;
  std::int64_t amount_cents = 0;
  std::string entry_date;
  std::string notes;
  std::optional<std::string> payment_method;
  std::optional<std::string> occurred_at;
  std::optional<std::string> payment_reference;
  static const json::RecordSpec<PaymentReverse>& spec();
};

struct Transfer {  // transfer
  std::string to_account_id;
  std::int64_t to_expected_version = 0;
  std::int64_t amount_cents = 0;
  std::string entry_date;
  std::string notes;
  static const json::RecordSpec<Transfer>& spec();
};

struct TransferReverse {  // transfer_reverse
  std::int64_t from_expected_version = 0;
  std::int64_t to_expected_version = 0;
  std::string entry_date;
  std::string notes;
  static const json::RecordSpec<TransferReverse>& spec();
};

// The whole `input` of `load_finance`: the period, the account and the search text filter the
// entries (and the figures that follow them); offset and limit page the entries (limit 0: 50).
struct FinanceRead {
  std::string from;
  std::string until;
  std::optional<std::string> account_id;
  std::string query;
  std::uint64_t offset = 0;
  std::uint64_t limit = 0;
  static const json::RecordSpec<FinanceRead>& spec();
};

// The whole `input` of `load_finance_history`: one record's events (none: the whole log), and
// how many to skip (required).
struct FinanceHistory {
  std::optional<std::string> entity_id;
  std::uint64_t offset = 0;
  static const json::RecordSpec<FinanceHistory>& spec();
};

// The customer's commercial authorization of a standalone order's charge.
struct Authorization {
  std::int64_t amount_cents = 0;
  std::string representative;
  std::string channel;
  std::string occurred_at;
  std::string reference;
  std::string notes;
  static const json::RecordSpec<Authorization>& spec();
};

struct Charge {  // order_charge
  std::optional<std::string> due_date;
  std::string notes;
  std::optional<Authorization> authorization;
  bool confirmed = false;
  static const json::RecordSpec<Charge>& spec();
};

// The payload as a request document, the form the record reader reads; none when it cannot be
// written (it was written once already, as the command text, so this does not happen).
std::optional<json::JsonDocument> payload_document(const nlohmann::json& payload);

// Decodes an action's payload (an object or the array of its values in declaration order) as
// R, or answers "Campos financeiros inválidos.".
template <json::InputRecord R>
std::expected<R, std::string> decode_payload(const nlohmann::json& payload) {
  const auto document = payload_document(payload);
  if (!document) return std::unexpected(kInvalidFinanceFields);
  auto record = R::spec().read(document->root());
  if (!record) return std::unexpected(kInvalidFinanceFields);
  return std::move(*record);
}

}  // namespace velno::finance
