// Payment details and effective instants (see payment_details.hpp).
#include "finance/payment_details.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "common/expected.hpp"
#include "common/local_time.hpp"
#include "common/text.hpp"
#include "db/statement.hpp"
#include "finance/ledger.hpp"

namespace velno::finance {
namespace {

// The sentence for text that `parse_rfc3339` does not accept at all; the range and zone checks
// after it answer `kInstantRefused` instead.
constexpr auto kOffsetRequired = "Informe data/hora efetiva com fuso horário.";
constexpr auto kInstantRefused =
    "Data/hora efetiva inválida, futura ou incompatível com o dia/fuso deste computador.";

// The method must equal one of these seven codes exactly, so a code in other case or with spaces
// around it is refused.
constexpr std::array<std::string_view, 7> kMethods{"cash",        "pix",           "debit_card", "credit_card",
                                                   "bank_transfer", "check", "other"};

// 2000-01-01T00:00:00Z, the earliest effective instant.
constexpr std::chrono::sys_seconds kEarliest{std::chrono::sys_days{std::chrono::year{2000} / 1 / 1}};

// The instant of the payment that the reversal `entry_id` undoes, when that payment has
// details: its stored text must read as a date-time, and the reversal may not come before it.
std::expected<void, std::string> check_after_reversed_payment(sqlite3* db, std::string_view entry_id,
                                                              const OffsetDateTime& reversal) {
  // The join through `reverses_id` finds a row only when `entry_id` is a payment_reversal whose
  // reversed payment has a details row.
  auto paid = TRY(db::Statement::prepare(db,
                                         "SELECT d.occurred_at FROM finance_entries e JOIN finance_payment_details d "
                                         "ON d.entry_id=e.reverses_id WHERE e.id=?1 AND e.kind='payment_reversal'",
                                         {entry_id}));
  // No row means there is nothing to compare with, so a plain payment, or a reversal of a payment
  // without details, passes.
  if (!TRY(paid.step())) return {};
  // The stored text is read with `parse_rfc3339_lenient`, not the `parse_rfc3339` used for new
  // input.
  const auto payment = parse_rfc3339_lenient(paid.text_view(0));
  if (!payment) return std::unexpected("Data/hora do recebimento original inválida; preserve o histórico.");
  // Only a strictly earlier reversal is refused; an instant equal to the payment's passes.
  if (compare_instants(reversal, *payment) < 0) {
    return std::unexpected("Estorno não pode ter data/hora anterior ao recebimento original.");
  }
  return {};
}

}  // namespace

std::expected<OffsetDateTime, std::string> validate_effective_datetime(std::string_view text,
                                                             std::optional<std::string_view> day) {
  const auto instant = parse_rfc3339(text);
  if (!instant) return std::unexpected(kOffsetRequired);
  // Floored to whole seconds, so an instant typed for the current second is not taken as future.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // The day is matched as a prefix of the text as typed, so it compares the local calendar day
  // written there, not the UTC day; the offset must be the local zone's at that instant, so a
  // value written with Z is refused where the zone is not UTC then.
  if (instant->has_fraction || instant->utc_seconds < kEarliest || instant->utc_seconds > now ||
      local_offset_at(instant->utc_seconds) != instant->offset || (day && !text.starts_with(*day))) {
    return std::unexpected(kInstantRefused);
  }
  // Answers the parsed instant; the caller keeps its own text.
  return *instant;
}

std::expected<void, std::string> record_payment_details(sqlite3* db, std::string_view entry_id,
                                                        const std::optional<std::string>& method,
                                                        const std::optional<std::string>& occurred_at,
                                                        const std::optional<std::string>& reference,
                                                        std::string_view entry_date) {
  // The checks run in this order and stop at the first failure, before anything is written.
  if (!method) return std::unexpected("Informe a forma de pagamento.");
  if (std::ranges::find(kMethods, *method) == kMethods.end()) return std::unexpected("Forma de pagamento inválida.");
  if (!occurred_at) return std::unexpected("Informe a data/hora efetiva do pagamento.");
  // `entry_date` is the day, so the effective instant must begin with the entry's date text.
  const auto instant = TRY(validate_effective_datetime(*occurred_at, entry_date));
  TRY(check_after_reversed_payment(db, entry_id, instant));
  const std::string_view given = reference ? std::string_view(*reference) : std::string_view();
  // The bounds apply to the reference as given, before trimming.
  TRY(check_text_length(given, 0, 160));
  const std::string_view trimmed = trim_unicode_whitespace(given);
  // `occurred_at` is stored as received, keeping the offset as typed, while the reference goes in
  // trimmed.
  TRY(map_error(db::execute(db,
                            "INSERT INTO finance_payment_details(entry_id,occurred_at,method,reference) "
                            "VALUES(?1,?2,?3,?4)",
                            {entry_id, *occurred_at, *method, trimmed}),
                finance_constraint_message));
  return {};
}

}  // namespace velno::finance
