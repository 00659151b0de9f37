// load_agenda and the two history reads through the real dispatcher: windows, filters, search,
// paging, the unit register, the local calendar context, and the event pages.
#include <gtest/gtest.h>

#include "agenda_fixture.hpp"

namespace velno::test {
namespace {

class AgendaRead : public AgendaFixture {
 protected:
  // Every filter field is present and neutral: null ids, empty texts, offset 0 and limit 0 (a
  // limit of 0 gives the default page of 100); a test changes one field at a time with with().
  static json read(std::string from, std::string until) {
    return {{"from", std::move(from)}, {"until", std::move(until)}, {"employee_id", nullptr}, {"resource_id", nullptr},
            {"specialty", ""}, {"status", ""}, {"query", ""}, {"offset", 0}, {"limit", 0}};
  }
  // The window of days `first` to `last` of March 2030, local midnight to midnight.
  static json days(int first, int last) {
    // days(10, 10) runs from 2030-03-10T00:00:00-03:00 to 2030-03-11T00:00:00-03:00; March has no
    // 32nd, so a window ending on the 31st runs to the first of April.
    return read(at(first, "00:00"), last == 31 ? "2030-04-01T00:00:00-03:00" : at(last + 1, "00:00"));
  }
  // The numbers of the appointments load_agenda returns, in the order of its answer.
  std::vector<std::int64_t> numbers(const json& input) {
    std::vector<std::int64_t> found;
    const json answer = ok("load_agenda", input);  // held: a range over a member of a temporary dangles
    for (const auto& row : answer["appointments"]) found.push_back(row["number"].get<std::int64_t>());
    return found;
  }
  // The input is taken by value, so the base a test builds on stays unchanged.
  json with(json input, std::string_view key, json value) {
    input[key] = std::move(value);
    return input;
  }
};

TEST_F(AgendaRead, WindowChecks) {
  const struct {
    json input;
    const char* sentence;  // null: accepted
  } cases[] = {
      {read("2030-01-01T00:00:00-03:00", "2031-01-03T00:00:00-03:00"), nullptr},  // 367 days
      {read("2030-01-01T00:00:00-03:00", "2031-01-03T00:00:01-03:00"), "Filtros da agenda inválidos."},
      {read("2030-01-01T00:00:00-03:00", "2030-01-01T03:00:00Z"), "Filtros da agenda inválidos."},
      {read("2030-01-01T00:00:00", "2030-01-02T00:00:00Z"), "Informe data/hora com fuso explícito."},
      {read("2030-01-01T00:00:00.000Z", "2030-01-02t00:00:00z"), nullptr},
      {read("2030-01-01T00:00:00.5Z", "2030-01-02T00:00:00Z"),
       "Use horário com precisão de minuto, sem segundos ou fração."},
      {read("2030-01-01T00:00:00+14:30", "2030-01-02T00:00:00Z"), "Fuso horário inválido."},
      {read("1999-12-31T23:00:00-03:00", "2000-01-02T00:00:00Z"), nullptr},
      {read("1999-12-31T22:00:00Z", "2000-01-02T00:00:00Z"), "Agende entre os anos 2000 e 2100."},
      {read("2030-01-01T00:00:00Z", "2030-01-02T00:00:00 +00:00"), "Informe data/hora com fuso explícito."},
  };
  // A refusal must match the whole answer text; an accepted case need only begin with "ok:".
  for (const auto& c : cases) {
    const auto answer = call("load_agenda", c.input);
    if (c.sentence) {
      EXPECT_EQ(answer, "err:" + std::string(c.sentence)) << c.input.dump();
    } else {
      EXPECT_TRUE(answer.starts_with("ok:")) << c.input.dump() << " " << answer;
    }
  }
}

TEST_F(AgendaRead, FilterChecks) {
  // A valid seven-day window; each case breaks it in one field only.
  const auto base = days(1, 7);
  const struct {
    json input;
    const char* sentence;
  } cases[] = {
      {with(base, "limit", 201), "Filtros da agenda inválidos."},
      {with(base, "offset", 1000001), "Filtros da agenda inválidos."},
      {with(base, "query", std::string(201, 'q')), "Filtros da agenda inválidos."},
      {with(base, "status", std::string(41, 's')), "Filtros da agenda inválidos."},
      {with(base, "status", "done"), "Situação/especialidade de filtro inválida."},
      {with(base, "specialty", "Mechanical"), "Situação/especialidade de filtro inválida."},
      {with(base, "resource_id", "abc"), "Identificador inválido."},
      {with(base, "employee_id", "abc"), "Identificador inválido."},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal("load_agenda", c.input), c.sentence) << c.input.dump();
  // An unknown key fails the decoding of the arguments, before any filter check; 47 characters
  // hold "err:" and the first 43 of that message.
  EXPECT_EQ(call("load_agenda", with(base, "extra", 1)).substr(0, 47),
            "err:invalid args `input` for command `load_agen");
  // Both id keys absent is accepted like both null.
  auto without = base;
  without.erase("resource_id");
  without.erase("employee_id");
  EXPECT_TRUE(call("load_agenda", without).starts_with("ok:"));
  // A negative offset fails decoding as an unsigned number, so only that part of the message is
  // looked for.
  EXPECT_NE(call("load_agenda", with(base, "offset", -1)).find("expected u64"), std::string::npos);
}

TEST_F(AgendaRead, WindowsAreHalfOpen) {
  // A second vehicle, so that #2, at the same hour as #1, does not share its vehicle.
  const auto car = add_vehicle(customer_, "XYZ9W87");
  create(appointment(10, "10:00", "11:00"));  // #1
  auto longer = appointment(10, "10:00", "11:01");
  longer["vehicle_id"] = car;
  create(longer);  // #2
  auto days_long = appointment(11, "08:00", "09:00");
  days_long["ends_at"] = at(13, "18:00");
  create(days_long);  // #3
  // From 11:00 to midnight: #1 ends exactly at 11:00 and is left out, #2 ends at 11:01 and is
  // seen.
  const auto from_eleven = read(at(10, "11:00"), at(11, "00:00"));
  EXPECT_EQ(numbers(from_eleven), std::vector<std::int64_t>{2});
  EXPECT_EQ(numbers(days(10, 10)), (std::vector<std::int64_t>{1, 2}));
  // #3 runs from the 11th at 08:00 to the 13th at 18:00, so each of those single days sees it and
  // the 14th sees nothing.
  for (int day = 11; day <= 13; ++day) EXPECT_EQ(numbers(days(day, day)), std::vector<std::int64_t>{3}) << day;
  EXPECT_EQ(numbers(days(14, 14)), std::vector<std::int64_t>{});
  // A week ending before the long appointment starts does not see it.
  EXPECT_EQ(numbers(days(1, 10)), (std::vector<std::int64_t>{1, 2}));
}

TEST_F(AgendaRead, FiltersSearchAndPaging) {
  const auto carla = add_employee("Carla Dias");
  const auto unit = add_resource("Elevador 1", "lift")["id"].get<std::string>();
  const auto vehicles = std::vector<std::string>{vehicle_, add_vehicle(customer_, "XYZ9W87"),
                                                 add_vehicle(customer_, "KLM4N56")};
  // n % 3 picks day 10, 11 or 12; for n below 9, n / 3 picks the vehicle; n 9 to 11 go back to the
  // first vehicle at 10:00. Day 10 thus holds numbers 1, 4, 7 and 10.
  for (int n = 0; n < 12; ++n) {
    auto payload = appointment(10 + n % 3, "08:00", "09:00");
    payload["vehicle_id"] = vehicles[static_cast<std::size_t>(n / 3 % 3)];
    if (n / 3 == 3) {
      payload["vehicle_id"] = vehicles[0];
      payload["starts_at"] = at(10 + n % 3, "10:00");
      payload["ends_at"] = at(10 + n % 3, "11:00");
    }
    // n 0, 4 and 8, that is numbers 1, 5 and 9, go to the second employee.
    if (n % 4 == 0) payload["employee_id"] = carla;
    // n 5 is number 6; its title holds a percent sign and an underscore to test them as plain
    // characters in search.
    if (n == 5) payload["title"] = "Troca 100% do óleo_A";
    if (n == 6) {
      payload["specialty"] = "custom";
      payload["specialty_label"] = "Polimento técnico";
    }
    // n 7, number 8, is the only one booked on the unit; n 6, number 7, the only custom specialty.
    if (n == 7) payload["resource_ids"] = json::array({unit});
    create(payload);
  }
  const auto week = days(10, 16);
  EXPECT_EQ(ok("load_agenda", week)["total"], 12);
  EXPECT_EQ(numbers(with(week, "employee_id", carla)), (std::vector<std::int64_t>{1, 5, 9}));
  EXPECT_EQ(numbers(with(week, "resource_id", unit)), std::vector<std::int64_t>{8});
  EXPECT_EQ(numbers(with(week, "resource_id", new_record_id())), std::vector<std::int64_t>{});
  EXPECT_EQ(numbers(with(week, "specialty", "custom")), std::vector<std::int64_t>{7});
  EXPECT_EQ(numbers(with(week, "query", "100%")), std::vector<std::int64_t>{6});
  EXPECT_EQ(numbers(with(week, "query", "O_A")), std::vector<std::int64_t>{6});
  // The title holds "100%", not "100" followed by any character: an underscore in the query
  // matches only itself.
  EXPECT_EQ(numbers(with(week, "query", "100_")), std::vector<std::int64_t>{});
  // Spaces around, other case and a missing accent still find number 7.
  EXPECT_EQ(numbers(with(week, "query", "  POLIMENTO tecnico ")), std::vector<std::int64_t>{7});
  EXPECT_EQ(numbers(with(week, "query", "carla")), (std::vector<std::int64_t>{1, 5, 9}));
  // The plate of the third vehicle, booked by n 6, 7 and 8.
  EXPECT_EQ(numbers(with(week, "query", "klm4")).size(), 3u);
  // Digits find appointment number 11, not those on the 11th or ending at 11:00.
  EXPECT_EQ(numbers(with(week, "query", "11")), std::vector<std::int64_t>{11});

  // The appointment found by "12" moves to arrived; expected version 1 is that of a new
  // appointment.
  ok("change_agenda", envelope("status", {{"status", "arrived"}, {"notes", "Chegou"}, {"confirmed", true}},
                               ok("load_agenda", with(week, "query", "12"))["appointments"][0]["id"].get<std::string>(), 1));
  EXPECT_EQ(numbers(with(week, "status", "arrived")), std::vector<std::int64_t>{12});

  // Ordered by start, then number; paged.
  EXPECT_EQ(numbers(week), (std::vector<std::int64_t>{1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12}));
  // Offset 5 and limit 5 take the sixth to tenth of the ordered list above.
  auto page = with(with(week, "limit", 5), "offset", 5);
  EXPECT_EQ(numbers(page), (std::vector<std::int64_t>{5, 8, 11, 3, 6}));
  // Past the end the page is empty while total still counts all 12.
  const auto beyond = ok("load_agenda", with(week, "offset", 50));
  EXPECT_EQ(beyond["appointments"], json::array());
  EXPECT_EQ(beyond["total"], 12);
}

TEST_F(AgendaRead, DefaultPageHoldsAHundred) {
  // One-minute appointments from 08:00 on.
  for (int n = 0; n < 101; ++n) {
    // Minute m of the day as "HH:MM": 480 gives "08:00", 581 gives "09:41".
    const auto minute = [](int m) {
      char text[16];
      std::snprintf(text, sizeof text, "%02d:%02d", m / 60, m % 60);
      return std::string(text);
    };
    // The last, n 100, runs from 09:40 to 09:41.
    create(appointment(10, minute(480 + n), minute(481 + n)));
  }
  // All of March with limit 0: 100 rows on the page out of 101.
  const auto answer = ok("load_agenda", days(1, 31));
  EXPECT_EQ(answer["appointments"].size(), 100u);
  EXPECT_EQ(answer["total"], 101);
}

TEST_F(AgendaRead, UnitsAndLocalContext) {
  add_resource("elevador");
  const auto archived = add_resource("Antigo");
  ok("change_agenda", envelope("resource_archive", {{"archived", true}, {"notes", "Vendido"}},
                               archived["id"].get<std::string>(), 1));
  add_resource("Box");
  const auto answer = ok("load_agenda", days(1, 7));
  std::vector<std::string> names;
  for (const auto& unit : answer["resources"]) names.push_back(unit["name"].get<std::string>());
  // Active units come by name whatever their creation order, the archived one after them.
  EXPECT_EQ(names, (std::vector<std::string>{"Box", "elevador", "Antigo"}));
  // The pinned zone gives -03:00, or -180 minutes; local_today is a ten-character date.
  EXPECT_EQ(answer["local_offset"], "-03:00");
  EXPECT_EQ(answer["local_offset_minutes"], -180);
  EXPECT_EQ(answer["local_today"].get<std::string>().size(), 10u);
  EXPECT_EQ(answer["appointments"], json::array());
  EXPECT_EQ(answer["total"], 0);
}

TEST_F(AgendaRead, HistoryPages) {
  const auto id = create(appointment(10, "08:00", "09:00"))["id"].get<std::string>();
  // The save and 119 notes: 120 events.
  for (int n = 1; n < 120; ++n) {
    ok("change_agenda", envelope("note", {{"notes", "Observação " + std::to_string(n)}}, id));
  }
  const auto page = [&](std::uint64_t offset) { return ok("load_agenda_history", {{"id", id}, {"offset", offset}}); };
  const auto first = page(0);
  // Pages of 50, newest first.
  ASSERT_EQ(first.size(), 50u);
  EXPECT_EQ(json::parse(first[0]["detail"].get<std::string>())["payload"]["notes"], "Observação 119");
  EXPECT_EQ(first[0]["action"], "note");
  EXPECT_EQ(first[0]["employee_name"], "Ana Souza");
  // Each event has exactly five fields.
  EXPECT_EQ(first[0].size(), 5u);
  EXPECT_TRUE(first[0]["detail"].is_string());
  EXPECT_EQ(page(50).size(), 50u);
  // Offset 100 leaves 20, the last of them the first save.
  const auto last = page(100);
  ASSERT_EQ(last.size(), 20u);
  EXPECT_EQ(last[19]["action"], "save");
  EXPECT_EQ(page(120), json::array());
  // An offset of 1,000,000 is still accepted; one more is refused.
  EXPECT_EQ(page(1000000), json::array());
  EXPECT_EQ(refusal("load_agenda_history", {{"id", id}, {"offset", 1000001}}), "Página inválida.");
  // The id is checked before the offset: both are out of range, and the id's sentence comes back.
  EXPECT_EQ(refusal("load_agenda_history", {{"id", "abc"}, {"offset", 5000000}}), "Identificador inválido.");
  // Another text form of the id, or the id of another kind of record, names nothing.
  std::string upper = id;
  // Upper case changes the id's text, and that text names no appointment.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ok("load_agenda_history", {{"id", upper}, {"offset", 0}}), json::array());
  EXPECT_EQ(ok("load_agenda_resource_history", {{"id", id}, {"offset", 0}}), json::array());
  // Unknown, fractional or missing fields fail the decoding of the arguments, each with its own
  // message.
  EXPECT_NE(call("load_agenda_history", {{"id", id}, {"offset", 0}, {"limit", 5}}).find("unknown field `limit`"),
            std::string::npos);
  EXPECT_NE(call("load_agenda_history", {{"id", id}, {"offset", 2.5}}).find("invalid type: floating point"),
            std::string::npos);
  EXPECT_NE(call("load_agenda_history", {{"id", id}}).find("missing field `offset`"), std::string::npos);

  const auto unit = add_resource("Box 1");
  // Saving under the unit's id with version 1 edits it, changing only its kind.
  ok("change_agenda", envelope("resource_save", {{"name", "Box 1"}, {"kind", "lift"}, {"notes", ""}},
                               unit["id"].get<std::string>(), 1));
  const auto events = ok("load_agenda_resource_history", {{"id", unit["id"]}, {"offset", 0}});
  // Creation and edit, newest first: the edit's after holds the new kind, the creation has no
  // before.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(json::parse(events[0]["detail"].get<std::string>())["after"]["kind"], "lift");
  EXPECT_EQ(json::parse(events[1]["detail"].get<std::string>())["before"], nullptr);
}

}  // namespace
}  // namespace velno::test
