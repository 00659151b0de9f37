// What every agenda operation shares: the statuses, the instant check of appointment times and
// read windows, the seven-day window, the texts measured as their columns measure them, and
// the mapping of the schema's refusal codes to sentences.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "db/db_error.hpp"

namespace velno::agenda {

inline constexpr auto kAppointmentNotFound = "Agendamento não encontrado.";

// Active appointments conflict with others and keep their units booked.
bool is_active_status(std::string_view status);
bool is_appointment_status(std::string_view status);
bool is_priority(std::string_view priority);
// The ten workshop specialties and `custom`.
bool is_appointment_specialty(std::string_view specialty);

// An instant as stored for appointments: "2026-03-10T11:00:00Z", the offset it was written
// with and its seconds since 1970.
struct AgendaInstant {
  std::string utc;
  std::int32_t offset_minutes = 0;
  std::int64_t seconds = 0;
};

// Which rules an instant is held to: an appointment's start or end (whole minute, the local
// zone's offset at that instant), or a bound of the agenda read (neither).
enum class InstantUse { appointment_time, read_bound };

// The instant check, its first failing step answering: not an RFC 3339 date-time with an
// offset ("t", a blank and "z" accepted), outside 2000–2100, a fraction, not a whole minute
// (appointment times), an offset beyond ±14 h, an offset other than the local zone's at that
// instant (appointment times). Pure apart from reading the local zone.
std::expected<AgendaInstant, std::string> validate_agenda_datetime(std::string_view text, InstantUse use);

// "Fim deve ser posterior ao início, com duração máxima de sete dias." unless the end comes
// 1 s to 7 days (604800 s) after the start.
std::expected<void, std::string> check_seven_day_window(const AgendaInstant& start, const AgendaInstant& end);

// Longest appointment, in seconds: the reads bound their interval scans by it.
inline constexpr std::int64_t kLongestAppointmentSeconds = 604800;

// check_text_length's rule, and then the whole text held to the same maximum: columns that
// store their text untrimmed count the blanks around it too, and such a text gets the field's
// sentence rather than the database's general one.
std::expected<void, std::string> check_untrimmed_length(std::string_view text, std::size_t minimum,
                                                        std::size_t maximum);

// The schema's refusal codes of appointments, bookings and units as the agenda's sentences;
// any other failure as db_error_message's.
std::string agenda_constraint_message(db::DbError error);

}  // namespace velno::agenda
