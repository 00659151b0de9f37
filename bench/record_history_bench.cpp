// Change-envelope canonicalisation and record-history pages on a large workshop database
// (bench/support/history_workshop). Goal: a history page under 20 ms, also for a customer
// with 100,000 history rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "db/database.hpp"
#include "db/envelope.hpp"
#include "db/lock.hpp"
#include "record_history/record_history.hpp"
#include "support/history_workshop.hpp"

namespace {

using nlohmann::json;
using velno::db::CommandEnvelope;

// A payment as the finance screen sends it, plus payment details.
json typical_payload() {
  // The literal is parsed on each call; it is called once per case, before the timed loop.
  return json::parse(R"({"account_id":"70000000-0000-4000-8000-000000000001","amount_cents":125000,
    "entry_date":"2026-03-04","notes":"Pagamento da OS 1234 — parcela única",
    "details":{"method":"pix","authorization":"E1234567890","installments":1,"fee_rate":0.0199}})");
}

// A purchase with 200 items: a command text of about 30,000 bytes, the finance and service-order cap.
json large_payload() {
  // Each item differs from the others. The product id ends in the twelve digits of 100000000000 +
  // i, so i = 0 gives 100000000000 and i = 199 gives 100000000199. quantity_milli runs from 1000
  // to 200000, and unit_cost_cents from 1999 to 2198.
  json items = json::array();
  for (int i = 0; i < 200; ++i) {
    items.push_back({{"product_id", "p0000000-0000-4000-8000-" + std::to_string(100000000000 + i)},
                     {"quantity_milli", 1000 * (i + 1)},
                     {"unit_cost_cents", 1999 + i},
                     {"notes", "Item de compra com descrição média"}});
  }
  return {{"supplier_id", "s0000000-0000-4000-8000-000000000001"}, {"due_date", "2026-04-01"}, {"items", items}};
}

// The payload is taken by value and moved into an envelope whose ids, action and expected_version
// are fixed. Every iteration therefore serialises the same envelope, and only
// serialize_change_envelope is timed.
void run_envelope(benchmark::State& state, json payload) {
  const CommandEnvelope envelope{.request_id = "7d0c3f9e-1b2a-4c5d-8e6f-0a1b2c3d4e5f",
                                 .employee_id = "0f1e2d3c-4b5a-4968-8776-655443322110",
                                 .action = "payment",
                                 .entity_id = "60000000-0000-4000-8000-000000000001",
                                 .expected_version = 3,
                                 .payload = std::move(payload)};
  // Every iteration yields the same text, so the size kept from the last one stands for all of
  // them.
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto text = velno::db::serialize_change_envelope(envelope);
    bytes = text->size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  // Throughput is iterations times that size: 1000 iterations of a 500-byte text report 500000
  // bytes over the measured time.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Payloads are built before run_envelope enters its timed loop, so JSON parsing and item building
// are not measured.
void BM_CanonicalEnvelopeTypical(benchmark::State& state) { run_envelope(state, typical_payload()); }
void BM_CanonicalEnvelopeLarge(benchmark::State& state) { run_envelope(state, large_payload()); }
BENCHMARK(BM_CanonicalEnvelopeTypical);
BENCHMARK(BM_CanonicalEnvelopeLarge);

// The database is opened once, as the application does, and shared by the history cases.
velno::db::Database& workshop() {
  // A function-local static is initialised once, when the first history case runs. A failure to
  // open ends the process, since no history case could run without the database.
  static velno::db::Database database = [] {
    auto opened = velno::db::open_database(velno::bench::history_workshop_database());
    if (!opened) {
      std::fprintf(stderr, "%s\n", opened.error().c_str());
      std::exit(1);
    }
    return std::move(*opened);
  }();
  return database;
}

// The lock is taken once, before the loop, and held across all iterations, so only
// load_record_history on the locked connection is timed. A lock failure skips the case with its
// message.
void run_history(benchmark::State& state, velno::record_history::HistoryRead input) {
  auto guard = velno::db::lock_database(workshop());
  if (!guard) {
    state.SkipWithError(guard.error().c_str());
    return;
  }
  std::int64_t total = 0;
  for (auto _ : state) {
    auto answer = velno::record_history::load_record_history(input, guard->connection());
    // A failing load stops the case at once rather than timing error answers.
    if (!answer) {
      state.SkipWithError(answer.error().c_str());
      return;
    }
    // The answer's total from the last iteration is reported as a counter, so a run shows how many
    // rows the measured subject had.
    total = (*answer)["total"].get<std::int64_t>();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["total"] = static_cast<double>(total);
}

using velno::bench::kFleetCustomer;
using velno::bench::kFleetVehicle;
using velno::bench::kSmallCustomer;
using velno::bench::kSmallVehicle;

void BM_HistoryFleetCustomerFirstPage(benchmark::State& state) {
  run_history(state, {.subject = "customer", .id = kFleetCustomer, .limit = 25});
}
void BM_HistoryFleetCustomerDeepPage(benchmark::State& state) {
  // Offset 50000 with limit 25 asks for a page about half-way into the fleet customer's roughly
  // 100,000 rows.
  run_history(state, {.subject = "customer", .id = kFleetCustomer, .offset = 50000, .limit = 25});
}
void BM_HistoryFleetCustomerTitles(benchmark::State& state) {
  run_history(state, {.subject = "customer", .id = kFleetCustomer, .kind = "finance", .limit = 25});
}
void BM_HistorySmallCustomer(benchmark::State& state) {
  run_history(state, {.subject = "customer", .id = kSmallCustomer, .limit = 25});
}
void BM_HistoryFleetVehicle(benchmark::State& state) {
  run_history(state, {.subject = "vehicle", .id = kFleetVehicle, .limit = 25});
}
void BM_HistorySmallVehicle(benchmark::State& state) {
  run_history(state, {.subject = "vehicle", .id = kSmallVehicle, .limit = 25});
}
// Results are shown in milliseconds, the unit of the 20 ms goal.
BENCHMARK(BM_HistoryFleetCustomerFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryFleetCustomerDeepPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryFleetCustomerTitles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySmallCustomer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistoryFleetVehicle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HistorySmallVehicle)->Unit(benchmark::kMillisecond);

}  // namespace
