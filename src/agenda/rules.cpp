// Shared agenda rules (see rules.hpp).
#include "agenda/rules.hpp"

#include <algorithm>
#include <array>
#include <chrono>

#include "common/clock.hpp"
#include "common/expected.hpp"
#include "common/local_time.hpp"
#include "common/rfc3339.hpp"
#include "common/text.hpp"
#include "registers/specialty_codes.hpp"

namespace velno::agenda {
namespace {

using namespace std::chrono;

// Each sentence below is the whole refusal text that validate_agenda_datetime and
// check_seven_day_window return, chosen by the first check that fails.
constexpr auto kNoOffset = "Informe data/hora com fuso explícito.";
constexpr auto kOutsideYears = "Agende entre os anos 2000 e 2100.";
constexpr auto kNotWholeMinute = "Use horário com precisão de minuto, sem segundos ou fração.";
constexpr auto kInvalidOffset = "Fuso horário inválido.";
constexpr auto kNotLocalOffset =
    "O horário/fuso não corresponde a este computador nesta data. Revise o horário, inclusive eventual mudança de "
    "horário de verão.";
constexpr auto kInvalidWindow = "Fim deve ser posterior ao início, com duração máxima de sete dias.";

// Both bounds are UTC instants, not local times: "2100-12-31T23:30:00-03:00" is
// 2101-01-01T02:30:00Z, past kLatest, so it is refused with kOutsideYears.
constexpr sys_seconds kEarliest = sys_days{2000y / January / 1};
constexpr sys_seconds kLatest = sys_days{2101y / January / 1};
// Fourteen hours, 840 minutes, is the widest offset allowed in either direction.
constexpr minutes kLargestUtcOffset{14 * 60};

bool one_of(std::string_view value, std::initializer_list<std::string_view> allowed) {
  return std::ranges::find(allowed, value) != allowed.end();
}

}  // namespace

bool is_active_status(std::string_view status) { return one_of(status, {"scheduled", "arrived", "in_progress"}); }

bool is_appointment_status(std::string_view status) {
  return one_of(status, {"scheduled", "arrived", "in_progress", "completed", "cancelled", "no_show"});
}

bool is_priority(std::string_view priority) { return one_of(priority, {"low", "normal", "high", "urgent"}); }

bool is_appointment_specialty(std::string_view specialty) {
  return specialty == "custom" || registers::is_specialty_code(specialty);
}

std::expected<AgendaInstant, std::string> validate_agenda_datetime(std::string_view text, InstantUse use) {
  const auto parsed = parse_rfc3339_lenient(text);
  if (!parsed) return std::unexpected(kNoOffset);
  // The instant exactly at kLatest passes only with zero nanoseconds. This check runs before the
  // fraction check, so a fraction at that instant gets the years sentence rather than the minute
  // one.
  if (parsed->utc_seconds < kEarliest || parsed->utc_seconds > kLatest ||
      (parsed->utc_seconds == kLatest && parsed->nanosecond > 0)) {
    return std::unexpected(kOutsideYears);
  }
  if (parsed->has_fraction) return std::unexpected(kNotWholeMinute);
  const bool appointment = use == InstantUse::appointment_time;
  // The whole-minute test uses the UTC seconds. "10:00:30-03:00" becomes 13:00:30Z, 30 seconds
  // past the minute, so it is refused. Read bounds skip this test.
  if (appointment && parsed->utc_seconds.time_since_epoch().count() % 60 != 0) {
    return std::unexpected(kNotWholeMinute);
  }
  if (abs(parsed->offset) > kLargestUtcOffset) return std::unexpected(kInvalidOffset);
  // For appointment times, the written offset must equal the local zone's offset at that same
  // instant. A time written with an offset the zone does not use on that date is refused even when
  // the offset itself is valid.
  if (appointment && local_offset_at(parsed->utc_seconds) != parsed->offset) {
    return std::unexpected(kNotLocalOffset);
  }
  // The offset is stored in minutes as it was written, so "-03:00" becomes -180. `seconds` holds
  // the same instant as `utc`.
  return AgendaInstant{.utc = format_utc_seconds(parsed->utc_seconds),
                       .offset_minutes = static_cast<std::int32_t>(parsed->offset.count()),
                       .seconds = parsed->utc_seconds.time_since_epoch().count()};
}

std::expected<void, std::string> check_seven_day_window(const AgendaInstant& start, const AgendaInstant& end) {
  // Equal start and end give 0, which is refused. An end exactly 604800 s later passes; one minute
  // more, 604860, is refused.
  const std::int64_t elapsed = end.seconds - start.seconds;
  if (elapsed <= 0 || elapsed > kLongestAppointmentSeconds) return std::unexpected(kInvalidWindow);
  return {};
}

std::expected<void, std::string> check_untrimmed_length(std::string_view text, std::size_t minimum,
                                                        std::size_t maximum) {
  // TRY returns check_text_length's sentence first. The second count measures the whole text,
  // surrounding blanks included, against the same maximum.
  TRY(check_text_length(text, minimum, maximum));
  if (count_scalar_values(text) > maximum) return std::unexpected(text_length_sentence(minimum, maximum));
  return {};
}

std::string agenda_constraint_message(db::DbError error) {
  struct Mapping {
    std::array<std::string_view, 2> fragments;
    std::string_view sentence;
  };
  // Tested in this order: `appointment_resource_overlap_or_archived` must meet the first row
  // before the fourth.
  static constexpr Mapping kMappings[] = {
      {{"appointment_overlap", "appointment_resource_overlap"},
       "Há conflito de veículo, responsável ou recurso físico. Confirme a sobreposição e informe o motivo; recurso "
       "arquivado exige substituição."},
      {{"agenda_resources.name", ""}, "Já existe recurso ativo com esse nome."},
      {{"agenda_resource_frozen_or_booked", ""},
       "Recurso possui atendimento ativo futuro ou está arquivado. Remaneje/cancele as reservas antes de arquivar; "
       "restaure antes de editar."},
      {{"appointment_resource_", ""}, "Recurso arquivado, incompatível ou atendimento fora da fase de edição."},
      {{"appointment_invalid_links", ""}, "Cliente, veículo, responsável ou OS incompatível/inativo."},
      {{"appointment_frozen", ""}, "Agendamento encerrado ou transição inválida."},
  };
  // The first mapping with a fragment found anywhere in the message wins. Empty fragments are
  // skipped, because find("") would match every message at position 0.
  for (const auto& mapping : kMappings) {
    for (const auto fragment : mapping.fragments) {
      if (!fragment.empty() && error.message.find(fragment) != std::string::npos) return std::string(mapping.sentence);
    }
  }
  // A message matching no fragment falls back to the general database sentence.
  return db::db_error_message(std::move(error));
}

}  // namespace velno::agenda
