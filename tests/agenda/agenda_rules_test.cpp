// The agenda's instant check (appointment times and read bounds, São Paulo pinned, including
// its last daylight-saving changes) and the order of its error mapping.
#include <gtest/gtest.h>

#include "agenda/rules.hpp"
#include "support/scoped_time_zone.hpp"

namespace velno::test {
namespace {

using agenda::InstantUse;

constexpr auto kNoOffset = "Informe data/hora com fuso explícito.";
constexpr auto kYears = "Agende entre os anos 2000 e 2100.";
constexpr auto kMinute = "Use horário com precisão de minuto, sem segundos ou fração.";
constexpr auto kOffset = "Fuso horário inválido.";
constexpr auto kNotLocal =
    "O horário/fuso não corresponde a este computador nesta data. Revise o horário, inclusive eventual mudança de horário "
    "de verão.";

// Each text is checked once as an appointment time and once as a read bound. A read bound takes
// any valid offset, and whole seconds. An appointment time must be whole minutes and use this
// machine's offset at that instant, so the Z forms and +14:00 fail as not local. Lowercase t or z,
// a blank separator and a zero fraction are accepted. The year range applies to the UTC instant
// and ends at 2101-01-01T00:00:00Z inclusive. For 08:00:30+15:00 the two uses report different
// errors first.
TEST(AgendaInstants, ValidationTable) {
  ScopedTimeZone zone("America/Sao_Paulo");
  const struct {
    const char* text;
    const char* appointment;  // the answer as an appointment time: the stored form or the sentence
    const char* read;         // as a bound of the agenda read
  } cases[] = {
      {"2026-03-10T08:00:00-03:00", "2026-03-10T11:00:00Z", "2026-03-10T11:00:00Z"},
      {"2026-03-10T11:00:00Z", kNotLocal, "2026-03-10T11:00:00Z"},
      {"2026-03-10t08:00:00-03:00", "2026-03-10T11:00:00Z", "2026-03-10T11:00:00Z"},
      {"2026-03-10 08:00:00-03:00", "2026-03-10T11:00:00Z", "2026-03-10T11:00:00Z"},
      {"2026-03-10T11:00:00z", kNotLocal, "2026-03-10T11:00:00Z"},
      {"2026-03-10T08:00:00.000-03:00", "2026-03-10T11:00:00Z", "2026-03-10T11:00:00Z"},
      {"2026-03-10T08:00:30-03:00", kMinute, "2026-03-10T11:00:30Z"},
      {"2026-03-10T08:00:00.5-03:00", kMinute, kMinute},
      {"2026-03-10T08:00:60-03:00", kMinute, kMinute},
      {"2026-03-10T08:00:00", kNoOffset, kNoOffset},
      {"2026-03-10T08:00-03:00", kNoOffset, kNoOffset},
      {"2026-03-10T08:00:00-0300", kNoOffset, kNoOffset},
      {"2026-02-30T08:00:00-03:00", kNoOffset, kNoOffset},
      {"2026-03-10T08:00:00-03:00 ", kNoOffset, kNoOffset},
      {"2026-03-10T08:00:00+15:00", kOffset, kOffset},
      {"2026-03-10T08:00:30+15:00", kMinute, kOffset},
      {"2026-03-10T08:00:00+14:30", kOffset, kOffset},
      {"2026-03-10T08:00:00+14:00", kNotLocal, "2026-03-09T18:00:00Z"},
      {"2000-01-01T00:00:00Z", kNotLocal, "2000-01-01T00:00:00Z"},
      {"2101-01-01T00:00:00Z", kNotLocal, "2101-01-01T00:00:00Z"},
      {"2101-01-01T00:00:00.5Z", kYears, kYears},
      {"1999-12-31T23:59:00Z", kYears, kYears},
      {"2000-01-01T00:00:00+01:00", kYears, kYears},
      {"1999-12-31T23:00:00-03:00", kNotLocal, "2000-01-01T02:00:00Z"},
      // São Paulo's summer time ended at midnight on 18 February 2018: 23:30 came twice.
      {"2018-02-17T23:30:00-02:00", "2018-02-18T01:30:00Z", "2018-02-18T01:30:00Z"},
      {"2018-02-17T23:30:00-03:00", "2018-02-18T02:30:00Z", "2018-02-18T02:30:00Z"},
      // …and began at midnight on 4 November 2018: 00:30 never showed.
      {"2018-11-04T00:30:00-03:00", kNotLocal, "2018-11-04T03:30:00Z"},
      {"2018-11-04T01:30:00-02:00", "2018-11-04T03:30:00Z", "2018-11-04T03:30:00Z"},
  };
  for (const auto& c : cases) {
    for (const auto& [use, expected] : {std::pair{InstantUse::appointment_time, c.appointment},
                                       std::pair{InstantUse::read_bound, c.read}}) {
      // result holds the stored UTC text on success or the sentence on error, so both are compared
      // against the same column.
      const auto result = agenda::validate_agenda_datetime(c.text, use);
      EXPECT_EQ(result ? result->utc : result.error(), expected) << c.text;
    }
  }
  // 23:30 at -02:00 is the first of the two 23:30s. offset_minutes keeps the sent offset, and
  // seconds counts the same instant as its UTC text.
  const auto start = agenda::validate_agenda_datetime("2018-02-17T23:30:00-02:00", InstantUse::appointment_time);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->offset_minutes, -120);
  EXPECT_EQ(start->seconds, 1518917400);
}

// The window is measured in elapsed time. 2018-02-12T10:00-02:00 is 12:00Z, and
// 2018-02-19T09:00-03:00 is also 12:00Z: exactly 168 hours, accepted. One minute more is refused.
// A zero or negative span is refused, while one minute passes.
TEST(AgendaInstants, SevenDayWindowCountsElapsedTime) {
  ScopedTimeZone zone("America/Sao_Paulo");
  // at dereferences the result without checking, so every text given to it must be a valid local
  // appointment time.
  const auto at = [](const char* text) {
    return *agenda::validate_agenda_datetime(text, InstantUse::appointment_time);
  };
  const auto window = [](const agenda::AgendaInstant& start, const agenda::AgendaInstant& end) {
    const auto checked = agenda::check_seven_day_window(start, end);
    return checked ? std::string("ok") : checked.error();
  };
  const std::string refused = "Fim deve ser posterior ao início, com duração máxima de sete dias.";
  // Across the end of summer time the wall clock shows an hour more than elapsed.
  EXPECT_EQ(window(at("2018-02-12T10:00:00-02:00"), at("2018-02-19T09:00:00-03:00")), "ok");
  EXPECT_EQ(window(at("2018-02-12T10:00:00-02:00"), at("2018-02-19T09:01:00-03:00")), refused);
  EXPECT_EQ(window(at("2026-03-10T08:00:00-03:00"), at("2026-03-10T08:01:00-03:00")), "ok");
  EXPECT_EQ(window(at("2026-03-10T08:00:00-03:00"), at("2026-03-10T08:00:00-03:00")), refused);
  EXPECT_EQ(window(at("2026-03-10T08:00:00-03:00"), at("2026-03-10T07:59:00-03:00")), refused);
}

// The constraint text decides the sentence; the same primary and extended codes are passed for
// every message. "appointment_resource_overlap" is a prefix of
// "appointment_resource_overlap_or_archived", and "appointment_resource_frozen" of
// "appointment_resource_inactive_or_frozen" only in part. Each pair is checked to still land on
// its intended sentence.
TEST(AgendaErrors, MappingOrder) {
  const auto sentence = [](std::string message) {
    return agenda::agenda_constraint_message(db::DbError{.primary = SQLITE_CONSTRAINT,
                                                         .extended = SQLITE_CONSTRAINT_TRIGGER,
                                                         .message = std::move(message),
                                                         .is_sqlite = true});
  };
  const std::string overlap =
      "Há conflito de veículo, responsável ou recurso físico. Confirme a sobreposição e informe o motivo; recurso "
      "arquivado exige substituição.";
  EXPECT_EQ(sentence("appointment_resource_overlap_or_archived"), overlap);
  EXPECT_EQ(sentence("appointment_overlap_confirmation_required"), overlap);
  EXPECT_EQ(sentence("appointment_resource_overlap"), overlap);
  // A UNIQUE failure on agenda_resources.name maps to the name sentence even when reported with
  // the trigger code, so the text alone is matched.
  EXPECT_EQ(sentence("UNIQUE constraint failed: agenda_resources.name"), "Já existe recurso ativo com esse nome.");
  EXPECT_EQ(sentence("agenda_resource_frozen_or_booked"),
            "Recurso possui atendimento ativo futuro ou está arquivado. Remaneje/cancele as reservas antes de "
            "arquivar; restaure antes de editar.");
  EXPECT_EQ(sentence("appointment_resource_inactive_or_frozen"),
            "Recurso arquivado, incompatível ou atendimento fora da fase de edição.");
  EXPECT_EQ(sentence("appointment_resource_frozen"),
            "Recurso arquivado, incompatível ou atendimento fora da fase de edição.");
  EXPECT_EQ(sentence("appointment_invalid_links"), "Cliente, veículo, responsável ou OS incompatível/inativo.");
  EXPECT_EQ(sentence("appointment_frozen_or_invalid_transition"), "Agendamento encerrado ou transição inválida.");
  // Request and history messages fall back to the general database failure rather than a specific
  // sentence.
  EXPECT_EQ(sentence("agenda_request_conflict"), db::kGeneralDbFailure);
  EXPECT_EQ(sentence("appointment_history_immutable"), db::kGeneralDbFailure);
}

}  // namespace
}  // namespace velno::test
