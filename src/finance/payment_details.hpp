// Payment details: how and when the money of a payment or payment reversal moved (method,
// effective instant with the local zone's offset, reference), and the check of effective
// instants that commercial authorizations share.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/rfc3339.hpp"

namespace velno::finance {

// An instant people entered: RFC 3339 with an explicit offset, upper-case "T" and "Z" only
// ("Informe data/hora efetiva com fuso horário."); then whole seconds, not before
// 2000-01-01T00:00:00Z, not after the current second, the offset the local zone has at that
// instant and, when `day` is given, beginning with it ("Data/hora efetiva inválida, futura ou
// incompatível com o dia/fuso deste computador."). Answers the instant read. Reads the clock and the
// zone only.
std::expected<OffsetDateTime, std::string> validate_effective_datetime(std::string_view text,
                                                             std::optional<std::string_view> day);

// Writes the details row of the entry just posted under `entry_id`: the method (one of the
// seven codes), the effective instant as received (validated against `entry_date`, and for a
// reversal not earlier than the reversed payment's), the reference trimmed (at most 160
// characters, no NUL). The first failing check answers its sentence and nothing is written; a
// failing insert answers finance_constraint_message's sentence.
std::expected<void, std::string> record_payment_details(sqlite3* db, std::string_view entry_id,
                                                        const std::optional<std::string>& method,
                                                        const std::optional<std::string>& occurred_at,
                                                        const std::optional<std::string>& reference,
                                                        std::string_view entry_date);

}  // namespace velno::finance
