// The bridge's work that does not depend on the data: decoding a photograph (10 MiB) and a PDF
// document (40 MiB) sent as JSON byte lists, as the page sends them (goal: the photo under
// 200 ms; memory peak under three times the text), and the canonical text of a change envelope.
// Baselines: SQLite alone reading the same JSON texts (json_each over the byte list, json() of
// the envelope).
#include <sqlite3.h>

#include <fstream>
#include <memory>
#include <random>

#include "bridge/command_input.hpp"
#include "json/record_reader.hpp"
#include "db/envelope.hpp"
#include "harness/harness.hpp"

namespace velno::bench {
namespace {

struct BytesInput {
  std::string id;
  std::vector<std::uint8_t> bytes;
  static const json::RecordSpec<BytesInput>& spec() {
    static const json::RecordSpec<BytesInput> spec{
        "BytesInput", json::UnknownKeys::ignore, {json::field("id", &BytesInput::id), json::field("bytes", &BytesInput::bytes)}};
    return spec;
  }
};

// The arguments text of a call carrying `size` random bytes, as the page writes it.
std::string byte_list_arguments(std::size_t size) {
  std::mt19937 random(7);
  std::string text = R"({"input":{"id":"0f8fad5b-d9cb-469f-a165-70867728950e","bytes":[)";
  text.reserve(size * 4 + 100);
  for (std::size_t i = 0; i < size; ++i) {
    if (i > 0) text += ',';
    text += std::to_string(random() % 256);
  }
  return text + "]}}";
}

// SQLite alone reading every number of `json` at `path`.
bool sqlite_reads(const std::string& sql, const std::string& json, std::string& error) {
  static sqlite3* db = [] {
    sqlite3* opened = nullptr;
    sqlite3_open(":memory:", &opened);
    return opened;
  }();
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  sqlite3_bind_text(statement, 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
  const bool ok = sqlite3_step(statement) == SQLITE_ROW;
  if (!ok) error = sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  return ok;
}

// Decoding `size` bytes sent as a JSON byte list, against SQLite alone reading the same
// numbers; and the peak memory of one decode over the text's size (the baseline is the text
// alone, 1x; goal: under three times the text).
void add_byte_list_decode(Bench& bench, const std::string& name, std::size_t size, Goal goal, int runs) {
  const auto arguments = std::make_shared<const bridge::CallArguments>(byte_list_arguments(size));
  bench.add({.name = "bridge/decode_" + name,
             .goal = goal,
             .measured = timed([arguments, size](std::string& error) {
               auto record = bridge::read_command_input<BytesInput>("add_inspection_photo", *arguments);
               if (!record) error = record.error();
               return record && record->bytes.size() == size;
             }),
             .baseline = timed([arguments](std::string& error) {
               return sqlite_reads("SELECT sum(value) FROM json_each(?1, '$.input.bytes')", arguments->json, error);
             }),
             .runs = runs});
  bench.add({.name = "bridge/decode_" + name + "_peak_memory",
             .unit = "x",
             .goal = Goal::at_most(3),
             .measured = [arguments](std::string&) -> std::optional<double> {
               const std::size_t before = status_bytes("VmRSS:");
               std::ofstream("/proc/self/clear_refs") << "5";
               {
                 auto record = bridge::read_command_input<BytesInput>("add_inspection_photo", *arguments);
                 (void)record;
               }
               const std::size_t peak = status_bytes("VmHWM:");
               const double growth = peak > before ? static_cast<double>(peak - before) : 0.0;
               const double text = static_cast<double>(arguments->json.size());
               return (text + growth) / text;
             },
             .baseline = [](std::string&) -> std::optional<double> { return 1.0; },
             .runs = 3});
}

}  // namespace

VELNO_BENCHMARKS(register_benchmarks_of_the_bridge) {
  add_byte_list_decode(bench, "photo_10MiB", 10u << 20, Goal::within_ms(200), 5);
  add_byte_list_decode(bench, "pdf_40MiB", 40u << 20, Goal::report_only(), 3);

  static const std::string payment =
      R"({"account_id":"70000000-0000-4000-8000-000000000001","amount_cents":125000,"entry_date":"2026-03-04",)"
      R"("notes":"Pagamento da OS 1234 — parcela única","details":{"method":"pix","authorization":"E1234567890","installments":1}})";
  static const db::CommandEnvelope envelope{.request_id = "7d0c3f9e-1b2a-4c5d-8e6f-0a1b2c3d4e5f",
                                            .employee_id = "0f1e2d3c-4b5a-4968-8776-655443322110",
                                            .action = "payment",
                                            .entity_id = "60000000-0000-4000-8000-000000000001",
                                            .expected_version = 3,
                                            .payload = nlohmann::json::parse(payment)};
  bench.add({.name = "bridge/canonical_envelope_x1000",
             .goal = Goal::ratio_at_most(2),
             .measured = timed([](std::string& error) {
                   for (int i = 0; i < 1000; ++i) {
                     auto text = db::serialize_change_envelope(envelope);
                     if (!text) {
                       error = "envelope not written";
                       return false;
                     }
                   }
                   return true;
                 }),
             .baseline = timed([](std::string& error) {
               for (int i = 0; i < 1000; ++i)
                 if (!sqlite_reads("SELECT json(?1)", payment, error)) return false;
               return true;
             })});
}

}  // namespace velno::bench
