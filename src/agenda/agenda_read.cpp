// `load_agenda` (see agenda_read.hpp).
#include "agenda/agenda_read.hpp"

#include <chrono>

#include "agenda/appointments.hpp"
#include "agenda/resources.hpp"
#include "agenda/rules.hpp"
#include "common/civil_date.hpp"
#include "common/clock.hpp"
#include "common/expected.hpp"
#include "common/ids.hpp"
#include "common/local_time.hpp"
#include "common/text.hpp"
#include "db/rows.hpp"
#include "db/sql_functions.hpp"
#include "db/statement.hpp"

namespace velno::agenda {
namespace {

constexpr auto kInvalidFilters = "Filtros da agenda inválidos.";
// The longest window is 367 days, which is 31,708,800 seconds.
constexpr std::int64_t kLongestWindowSeconds = 367 * 86400;
constexpr std::uint64_t kLargestOffset = 1'000'000;
constexpr std::uint64_t kLargestPage = 200;
// A limit of 0 asks for this default page of 100.
constexpr std::uint64_t kDefaultPage = 100;

// The filter clause of the count and the page. Besides the window's own terms it bounds
// `starts_at` from below (?8): an appointment lasts at most seven days, so one that ends
// after `from` began less than seven days before it, and the interval index reads only that
// range. An empty search matches every text, so the folding is skipped for it.
constexpr std::string_view kFilterSql =
    " FROM appointments a WHERE a.starts_at>?8 AND a.starts_at<?2 AND a.ends_at>?1 "
    "AND (?3 IS NULL OR a.employee_id=?3) AND (?4='' OR a.specialty=?4) AND (?5='' OR a.status=?5) "
    "AND (?6='%%' OR velno_search(CAST(a.number AS TEXT)||' '||a.title||' '||a.customer_name||' '||a.vehicle_label||"
    "' '||COALESCE(a.employee_name,'')||' '||a.specialty_label) LIKE ?6 ESCAPE '\\') "
    "AND (?7 IS NULL OR EXISTS(SELECT 1 FROM appointment_resources ar WHERE ar.appointment_id=a.id AND "
    "ar.resource_id=?7))";

// The size checks share one sentence, and a status or specialty that is the right length but
// unknown gets a second one. An empty status or specialty means no filter. until must be strictly
// after from.
std::expected<void, std::string> check_filters(const AgendaRead& input, const AgendaInstant& from,
                                               const AgendaInstant& until) {
  const bool valid = until.seconds > from.seconds && until.seconds - from.seconds <= kLongestWindowSeconds &&
                     input.offset <= kLargestOffset && input.limit <= kLargestPage &&
                     count_scalar_values(input.query) <= 200 && input.specialty.size() <= 40 &&
                     input.status.size() <= 40;
  if (!valid) return std::unexpected(kInvalidFilters);
  if ((!input.status.empty() && !is_appointment_status(input.status)) ||
      (!input.specialty.empty() && !is_appointment_specialty(input.specialty))) {
    return std::unexpected("Situação/especialidade de filtro inválida.");
  }
  return {};
}

}  // namespace

std::expected<nlohmann::json, std::string> load_agenda(const AgendaRead& input, sqlite3* db) {
  // Both instants are validated before anything else is looked at.
  const auto from = TRY(validate_agenda_datetime(input.from, InstantUse::read_bound));
  const auto until = TRY(validate_agenda_datetime(input.until, InstantUse::read_bound));
  // The ids are only checked for form, and they are bound later as given.
  if (input.employee_id) TRY(parse_record_id(*input.employee_id));
  if (input.resource_id) TRY(parse_record_id(*input.resource_id));
  TRY(check_filters(input, from, until));

  const std::string pattern = db::like_pattern(input.query);
  // ?8 is from minus the longest appointment duration: any appointment still running at from must
  // have started after that moment.
  const std::string earliest_start =
      format_utc_seconds(std::chrono::sys_seconds{std::chrono::seconds{from.seconds - kLongestAppointmentSeconds}});
  // Both values are at most 1,000,000 after check_filters, so the casts cannot overflow.
  const auto limit = static_cast<std::int64_t>(input.limit == 0 ? kDefaultPage : input.limit);
  const auto offset = static_cast<std::int64_t>(input.offset);
  // Function-local statics build the two SQL texts once, on the first call.
  static const std::string count_sql = "SELECT count(*)" + std::string(kFilterSql);
  static const std::string page_sql =
      "SELECT a.*" + std::string(kFilterSql) + " ORDER BY a.starts_at,a.number LIMIT ?9 OFFSET ?10";

  // The count and the page are read in one read transaction, so total matches the rows the page
  // was cut from.
  auto transaction = TRY(db::Transaction::begin(db, db::Transaction::Kind::deferred));
  // The count binds ?1 to ?8, and the page binds the same eight values plus ?9 (limit) and ?10
  // (offset).
  auto count = TRY(db::Statement::prepare(db, count_sql,
                                          {from.utc, until.utc, input.employee_id, input.specialty, input.status,
                                           pattern, input.resource_id, earliest_start}));
  // count(*) always yields exactly one row.
  TRY(count.step());
  const std::int64_t total = count.integer(0);
  auto appointments = TRY(db::query_rows_json(db, page_sql,
                                              {from.utc, until.utc, input.employee_id, input.specialty,
                                               input.status, pattern, input.resource_id, earliest_start, limit,
                                               offset}));
  for (auto& appointment : appointments) {
    // Bookings take one query per appointment, up to 200 per page, and each goes into the
    // appointment under "resources".
    appointment["resources"] = TRY(load_bookings(db, appointment["id"].get_ref<const std::string&>()));
  }
  // The units register is read in full on every call, whatever the filters.
  auto resources = TRY(load_agenda_resources(db));
  // Any early return before this line leaves the transaction uncommitted, and it is rolled back.
  TRY(transaction.commit());

  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  // The offset is the one in effect now, not at the window. For example, UTC−3 gives −180 minutes.
  const auto offset_now = std::chrono::duration_cast<std::chrono::minutes>(local_offset_at(now));
  return nlohmann::json{{"appointments", std::move(appointments)},
                        {"resources", std::move(resources)},
                        {"total", total},
                        {"local_today", format_civil_date(local_civil_date(now))},
                        {"local_offset_minutes", offset_now.count()},
                        {"local_offset", format_offset(offset_now)}};
}

}  // namespace velno::agenda
