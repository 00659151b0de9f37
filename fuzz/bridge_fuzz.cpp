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
    if (auto ours = velno::json::parse_json(text)) (void)Everything::spec().read(ours->root());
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

// The fuzzed bodies never touch tables: 17 small scripts give the open its first-run rows.
std::vector<velno::EmbeddedFile> stand_in_scripts() {
  static const std::vector<std::string> sources = [] {
    std::vector<std::string> list(17, "SELECT 1;");
    list[6] = "CREATE TABLE app_personalization(id INTEGER PRIMARY KEY CHECK(id=1),"
              " installation_kind TEXT NOT NULL DEFAULT 'existing') STRICT;"
              "INSERT INTO app_personalization(id) VALUES(1);";
    list[12] = "CREATE TABLE app_maintenance(id INTEGER PRIMARY KEY CHECK(id=1),"
               " installation_id TEXT NOT NULL DEFAULT '') STRICT;"
               "INSERT INTO app_maintenance(id) VALUES(1);";
    return list;
  }();
  std::vector<velno::EmbeddedFile> files;
  for (const auto& sql : sources) files.push_back({"stand-in.sql", sql});
  return files;
}

struct Bridge {
  std::filesystem::path folder;
  std::shared_ptr<velno::bridge::StateRegistry> states = std::make_shared<velno::bridge::StateRegistry>();
  std::unique_ptr<velno::bridge::Dispatcher> dispatcher;

  Bridge() {
    folder = std::filesystem::temp_directory_path() / ("velno-bridge-fuzz-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    auto database = velno::db::open_database(folder / "vezivud.sqlite3", stand_in_scripts());
    if (!database) stop("cannot open the fuzz database", database.error());
    states->manage(std::make_shared<velno::db::Database>(std::move(*database)));
    states->manage(std::make_shared<velno::bridge::ExitGuard>());
    dispatcher = std::make_unique<velno::bridge::Dispatcher>(states, [](velno::bridge::CommandRegistry& r) {
      velno::app::register_commands(r);
      using Result = std::expected<nlohmann::json, std::string>;
      r.locked<Everything>("save_customer", [](Everything in, velno::db::DatabaseGuard&) -> Result {
        return nlohmann::json{{"bytes", in.bytes.size()}, {"payload", in.payload}};
      });
      r.locked<velno::bridge::RecordId>("get_inspection",
                                        [](velno::bridge::RecordId in, velno::db::DatabaseGuard&) -> Result { return in.id; });
      r.locked_optional_input<Part>("load_inventory", [](Part in, velno::db::DatabaseGuard&) -> Result { return in.amount; });
    });
  }
  ~Bridge() {
    dispatcher.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

void check_dispatch(std::string_view text) {
  static Bridge bridge;
  for (const std::string_view command : {"save_customer", "get_inspection", "load_inventory", "set_edit_guard"}) {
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
