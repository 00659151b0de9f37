// Fuzz target: arbitrary argument text through the parser, the record reader and the real
// dispatcher. It stops the run (abort) when
// - the parser and nlohmann::json disagree on whether a text is JSON, or on its value;
// - a call is not answered exactly once, or not synchronously for a synchronous command.
// Crashes, leaks and undefined behaviour are the sanitizers' to report.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/command_table.hpp"
#include "app/managed_states.hpp"
#include "bridge/dispatcher.hpp"
#include "bridge/record_id.hpp"
#include "json/json_document.hpp"
#include "json/record_reader.hpp"
#include "db/database.hpp"

namespace {

using velno::json::field;
using velno::json::RecordSpec;
using velno::json::UnknownKeys;

[[noreturn]] void stop(const char* what, std::string_view input) {
  std::fprintf(stderr, "bridge_fuzz: %s\ninput (%zu bytes): %.*s\n", what, input.size(), static_cast<int>(input.size()),
               input.data());
  std::abort();
}

struct Part {
  std::optional<std::string> tag;
  std::int64_t amount = 0;
  static const RecordSpec<Part>& spec() {
    static const RecordSpec<Part> spec{
        "Part", UnknownKeys::ignore, {field("tag", &Part::tag).or_default(), field("amount", &Part::amount)}};
    return spec;
  }
};

// A record using every field kind.
struct Everything {
  std::string text;
  std::optional<std::string> maybe;
  bool flag = false;
  std::optional<std::int32_t> year;
  std::uint8_t small = 0;
  std::vector<std::string> codes;
  std::vector<std::uint8_t> bytes;
  std::optional<Part> part;
  std::vector<Part> parts;
  nlohmann::json payload;
  static const RecordSpec<Everything>& spec() {
    static const RecordSpec<Everything> spec{
        "Everything", UnknownKeys::refuse,
        {field("text", &Everything::text), field("maybe", &Everything::maybe), field("flag", &Everything::flag),
         field("year", &Everything::year), field("small", &Everything::small).or_default(),
         field("codes", &Everything::codes), field("bytes", &Everything::bytes), field("part", &Everything::part),
         field("parts", &Everything::parts), field("payload", &Everything::payload).or_default()}};
    return spec;
  }
};

// Parser against nlohmann::json: same acceptance (beyond our own limits) and same value.
void check_parser(std::string_view text) {
  auto ours = velno::json::parse_json(text);
  nlohmann::json theirs;
  // nlohmann::json skips a leading byte-order mark (the page never sends one; we refuse it) and
  // ends its input at a NUL byte: no verdict of theirs to compare with for such texts.
  if (text.starts_with("\xEF\xBB\xBF") || text.find('\0') != std::string_view::npos) {
    if (ours) (void)Everything::spec().read(ours->root());
    return;
  }
  bool theirs_ok = true;
  try {
    theirs = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception&) {
    theirs_ok = false;
  }
  if (ours) {
    if (!theirs_ok) stop("accepted a text nlohmann::json refuses", text);
    if (velno::json::to_nlohmann(ours->root()) != theirs) stop("parsed value differs from nlohmann::json", text);
    // Reading never throws and either succeeds or says why.
    auto root = ours->root();
    (void)Everything::spec().read(root);
    (void)velno::bridge::RecordId::spec().read(root);
  } else if (theirs_ok && ours.error().find("recursion limit exceeded") == std::string::npos &&
             ours.error().find("number out of range") == std::string::npos) {
    stop("refused a text nlohmann::json accepts", text);
  }
}

// The synchronous commands whose real bodies the fuzzed texts reach, on the real schema: the
// registers, the readers and the change commands of every area (jobs and dialogs are left out,
// since they answer later or open windows).
constexpr std::string_view kFuzzedCommands[] = {
    "set_edit_guard", "load_workspace", "save_customer", "save_vehicle", "save_workshop",
    "set_customer_archived", "save_employee", "save_catalog_entry", "save_specialties",
    "save_personalization", "load_record_history", "get_inspection", "save_inspection",
    "transition_inspection", "list_inspections", "get_estimate", "save_estimate", "revise_estimate",
    "act_estimate", "list_estimates", "get_service_order", "list_service_orders", "create_service_order",
    "change_service_order", "load_production_board", "load_inventory", "load_inventory_history",
    "change_inventory", "load_finance", "load_finance_history", "change_finance", "load_agenda",
    "change_agenda", "load_agenda_history", "load_operations_dashboard", "load_report",
};

// The real dispatcher and command table over a real, migrated database in a private folder
// (on the memory file system when there is one).
struct Bridge {
  std::filesystem::path folder;
  std::shared_ptr<velno::bridge::StateRegistry> states = std::make_shared<velno::bridge::StateRegistry>();
  std::unique_ptr<velno::bridge::Dispatcher> dispatcher;

  Bridge() {
    const std::filesystem::path memory = "/dev/shm";
    const auto root = std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
    folder = root / ("velno-bridge-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto database = velno::db::open_database(folder / "vezivud.sqlite3");
    if (!database) stop("cannot open the fuzz database", database.error());
    velno::app::manage_states(*states, std::move(*database));
    dispatcher = std::make_unique<velno::bridge::Dispatcher>(states, velno::app::register_commands, 2);
  }
  ~Bridge() {
    dispatcher.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

void check_dispatch(std::string_view text) {
  static Bridge bridge;
  for (const std::string_view command : kFuzzedCommands) {
    int answers = 0;
    bridge.dispatcher->dispatch({}, command, velno::bridge::CallArguments{std::string(text)},
                                [&](velno::bridge::Answer) { ++answers; });
    if (answers != 1) stop("a synchronous call was not answered exactly once", text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  check_parser(text);
  // As the arguments object and as the `input` inside one.
  check_dispatch(text);
  check_dispatch("{\"input\":" + std::string(text) + "}");
  return 0;
}
