// The finance input records as the shared record reader reads them.
#include "finance/records.hpp"

#include "db/envelope_record.hpp"

#include <nlohmann/json.hpp>

#include "json/canonical_json.hpp"

namespace velno::finance {

// The spec is db::envelope_record_spec's, built for FinanceCommand under that name; this record
// adds no fields of its own.
const json::RecordSpec<FinanceCommand>& FinanceCommand::spec() {
  // A function-local static is built once, on the first call, and every later call returns a
  // reference to that same object. C++11 makes its initialisation thread-safe. Each spec below
  // works the same way.
  static const auto spec = db::envelope_record_spec<FinanceCommand>("FinanceCommand");
  return spec;
}

const json::RecordSpec<FinanceRead>& FinanceRead::spec() {
  // Every field has or_default, so an empty object decodes to empty dates and query, no account,
  // offset 0 and limit 0. A key outside these six is still refused by UnknownKeys::refuse.
  static const json::RecordSpec<FinanceRead> spec{"FinanceRead", json::UnknownKeys::refuse, {
      json::field("from", &FinanceRead::from).or_default(),
      json::field("until", &FinanceRead::until).or_default(),
      json::field("account_id", &FinanceRead::account_id).or_default(),
      json::field("query", &FinanceRead::query).or_default(),
      json::field("offset", &FinanceRead::offset).or_default(),
      json::field("limit", &FinanceRead::limit).or_default(),
  }};
  return spec;
}

const json::RecordSpec<FinanceHistory>& FinanceHistory::spec() {
  // entity_id may be left out (or_default); offset carries no or_default, so it is read as a
  // required key.
  static const json::RecordSpec<FinanceHistory> spec{"FinanceHistory", json::UnknownKeys::refuse, {
      json::field("entity_id", &FinanceHistory::entity_id).or_default(),
      json::field("offset", &FinanceHistory::offset),
  }};
  return spec;
}

const json::RecordSpec<Account>& Account::spec() {
  // None of these fields carries or_default or a default value. The entries follow the struct's
  // member order, as in every spec of this file.
  static const json::RecordSpec<Account> spec{"Account", json::UnknownKeys::refuse, {
      json::field("name", &Account::name),
      json::field("kind", &Account::kind),
      json::field("allow_negative", &Account::allow_negative),
      json::field("opening_cents", &Account::opening_cents),
      json::field("entry_date", &Account::entry_date),
      json::field("notes", &Account::notes),
  }};
  return spec;
}

const json::RecordSpec<Archive>& Archive::spec() {
  // A single flag: with undeclared keys refused, an object that has any other key fails to decode.
  static const json::RecordSpec<Archive> spec{"Archive", json::UnknownKeys::refuse, {
      json::field("archived", &Archive::archived),
  }};
  return spec;
}

const json::RecordSpec<Adjustment>& Adjustment::spec() {
  // Only shape is read here: the sign and size of signed_cents and the form of entry_date are left
  // to the action that uses them.
  static const json::RecordSpec<Adjustment> spec{"Adjustment", json::UnknownKeys::refuse, {
      json::field("signed_cents", &Adjustment::signed_cents),
      json::field("entry_date", &Adjustment::entry_date),
      json::field("notes", &Adjustment::notes),
  }};
  return spec;
}

const json::RecordSpec<Title>& Title::spec() {
  // category falls back to "Geral" when the key is absent; create_title then holds it to 1 to 80
  // characters and stores it trimmed. direction, party_kind and source_kind are plain strings
  // here, and create_title checks their values.
  static const json::RecordSpec<Title> spec{"Title", json::UnknownKeys::refuse, {
      json::field_with_default("category", &Title::category, "Geral"),
      json::field("direction", &Title::direction),
      json::field("description", &Title::description),
      json::field("amount_cents", &Title::amount_cents),
      json::field("due_date", &Title::due_date),
      json::field("party_kind", &Title::party_kind),
      json::field("party_id", &Title::party_id),
      json::field("party_name", &Title::party_name),
      json::field("source_kind", &Title::source_kind),
      json::field("source_id", &Title::source_id),
      json::field("notes", &Title::notes),
  }};
  return spec;
}

const json::RecordSpec<TitleEdit>& TitleEdit::spec() {
  // There is no direction, party or source. edit_title's UPDATE changes only description, amount,
  // due date, notes and category, and it checks the length of reason but does not write it.
  // category defaults to "Geral" as in Title.
  static const json::RecordSpec<TitleEdit> spec{"TitleEdit", json::UnknownKeys::refuse, {
      json::field_with_default("category", &TitleEdit::category, "Geral"),
      json::field("description", &TitleEdit::description),
      json::field("amount_cents", &TitleEdit::amount_cents),
      json::field("due_date", &TitleEdit::due_date),
      json::field("notes", &TitleEdit::notes),
      json::field("reason", &TitleEdit::reason),
  }};
  return spec;
}

const json::RecordSpec<Note>& Note::spec() {
  // Shared by title_note and title_cancel, and both require 3 to 2000 characters of notes after
  // decoding.
  static const json::RecordSpec<Note> spec{"Note", json::UnknownKeys::refuse, {
      json::field("notes", &Note::notes),
  }};
  return spec;
}

const json::RecordSpec<Payment>& Payment::spec() {
  static const json::RecordSpec<Payment> spec{"Payment", json::UnknownKeys::refuse, {
      json::field("account_id", &Payment::account_id),
      json::field("account_expected_version", &Payment::account_expected_version),
      json::field("amount_cents", &Payment::amount_cents),
      json::field("entry_date", &Payment::entry_date),
      json::field("notes", &Payment::notes),
      json::field("payment_method", &Payment::payment_method),
      json::field("occurred_at", &Payment::occurred_at),
      json::field("payment_reference", &Payment::payment_reference),
  }};
  return spec;
}

const json::RecordSpec<PaymentReverse>& PaymentReverse::spec() {
  // Unlike Payment, this names no account. It carries only the versions expected of both the
  // account and the title, next to the amount.
  static const json::RecordSpec<PaymentReverse> spec{"PaymentReverse", json::UnknownKeys::refuse, {
      json::field("account_expected_version", &PaymentReverse::account_expected_version),
      json::field("title_expected_version", &PaymentReverse::title_expected_version),
      json::field("amount_cents", &PaymentReverse::amount_cents),
      json::field("entry_date", &PaymentReverse::entry_date),
      json::field("notes", &PaymentReverse::notes),
      json::field("payment_method", &PaymentReverse::payment_method),
      json::field("occurred_at", &PaymentReverse::occurred_at),
      json::field("payment_reference", &PaymentReverse::payment_reference),
  }};
  return spec;
}

const json::RecordSpec<Transfer>& Transfer::spec() {
  // Names only the destination account and the version expected of it.
  static const json::RecordSpec<Transfer> spec{"Transfer", json::UnknownKeys::refuse, {
      json::field("to_account_id", &Transfer::to_account_id),
      json::field("to_expected_version", &Transfer::to_expected_version),
      json::field("amount_cents", &Transfer::amount_cents),
      json::field("entry_date", &Transfer::entry_date),
      json::field("notes", &Transfer::notes),
  }};
  return spec;
}

const json::RecordSpec<TransferReverse>& TransferReverse::spec() {
  // Carries no amount, only the versions expected of the transfer's two accounts, the entry date
  // and the notes.
  static const json::RecordSpec<TransferReverse> spec{"TransferReverse", json::UnknownKeys::refuse, {
      json::field("from_expected_version", &TransferReverse::from_expected_version),
      json::field("to_expected_version", &TransferReverse::to_expected_version),
      json::field("entry_date", &TransferReverse::entry_date),
      json::field("notes", &TransferReverse::notes),
  }};
  return spec;
}

const json::RecordSpec<Authorization>& Authorization::spec() {
  // The record type of Charge's optional authorization member; none of its six fields carries
  // or_default.
  static const json::RecordSpec<Authorization> spec{"Authorization", json::UnknownKeys::refuse, {
      json::field("amount_cents", &Authorization::amount_cents),
      json::field("representative", &Authorization::representative),
      json::field("channel", &Authorization::channel),
      json::field("occurred_at", &Authorization::occurred_at),
      json::field("reference", &Authorization::reference),
      json::field("notes", &Authorization::notes),
  }};
  return spec;
}

const json::RecordSpec<Charge>& Charge::spec() {
  static const json::RecordSpec<Charge> spec{"Charge", json::UnknownKeys::refuse, {
      json::field("due_date", &Charge::due_date),
      json::field("notes", &Charge::notes),
      json::field("authorization", &Charge::authorization),
      json::field("confirmed", &Charge::confirmed),
  }};
  return spec;
}

// Writes the payload out as canonical JSON text and parses that text back into the JsonDocument
// the record reader reads. decode_payload answers kInvalidFinanceFields whenever this gives
// nullopt.
std::optional<json::JsonDocument> payload_document(const nlohmann::json& payload) {
  std::string text;
  // append_canonical_json reports failure by returning false, and then no parse is attempted.
  if (!json::append_canonical_json(text, payload)) return std::nullopt;
  auto document = json::parse_json(text);
  // A text that does not parse also gives nullopt, so the caller sees both failures the same way.
  if (!document) return std::nullopt;
  return std::move(*document);
}

}  // namespace velno::finance
