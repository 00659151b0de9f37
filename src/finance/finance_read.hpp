// `load_finance`: the finance screen's whole working set in one read, and `load_finance_history`:
// one page of the finance event log, whole or for one record.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "finance/records.hpp"

namespace velno::finance {

inline constexpr auto kInvalidFinanceFilters = "Filtros financeiros inválidos.";
inline constexpr auto kInvalidHistoryPage = "Página inválida.";

// {accounts, entries, entries_total, sources, summary, titles, today, transfers}: every account
// with `balance_cents`, every title with its order link and `paid_cents`, one page of the entries
// matching the period, the account and the search (newest first) and their count, every
// transfer, the sources still awaiting a title, six summary figures as decimal strings, and
// today's local date. The filters are checked first ("Data financeira inválida.",
// "Identificador inválido.", "Filtros financeiros inválidos."); then everything is read in one
// read transaction. A database failure or an unresolvable source answers its sentence and
// nothing partial. Reads only; the answer is kept with the connection for the same filters
// while the database and the date are unchanged.
std::expected<bridge::RawJson, std::string> load_finance(const FinanceRead& read, sqlite3* db);

// At most 50 finance events, newest first: every event, or those that target the record or
// wrote an entry on it (as its account, title or transfer). "Identificador inválido." for an id
// that is not a UUID (checked first), "Página inválida." above offset 1,000,000, a database
// failure as db_error_message words it. Reads only.
std::expected<nlohmann::json, std::string> load_finance_history(const FinanceHistory& history, sqlite3* db);

}  // namespace velno::finance
