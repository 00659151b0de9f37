// The finance events naming each record, kept with the connection.
//
// A record's history needs the events naming it (finance_events.entity_id), which no index
// finds: without them kept, a record with few events walks the whole log for one page. The log
// only grows (the schema aborts every update and delete), so the events of each record are kept
// and brought up to date with the events appended since (db/growing_tables.hpp).
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>
#include <vector>

#include "common/text_table.hpp"
#include "db/db_error.hpp"
#include "db/growing_tables.hpp"

namespace velno::finance {

// Each record's events as chains through one list of sequences: a record's newest event links
// to its previous one, so the whole log costs two numbers per event and no allocation per record.
class EventsByRecord {
 public:
  void add_row(std::size_t table, const db::Statement& row);  // an event: its sequence, its record
  void add_later(EventsByRecord&& later);

 private:
  friend class NamingEvents;

  // Links are 1 + an index into `sequences_`, 0 for none; four billion events are far beyond a
  // workshop's log.
  void add(std::string_view record, std::int64_t sequence);

  TextTable<std::uint32_t> newest_;     // by record: its newest event
  std::vector<std::int64_t> sequences_;  // in the order added, each record's rising
  std::vector<std::uint32_t> older_;     // beside each sequence: the same record's previous event
};

// The events as the caller's transaction sees them (read or write). Reads only; a failure
// answers the DbError and leaves the kept events as they were.
std::expected<db::SeenSums<EventsByRecord>, db::DbError> events_by_record(sqlite3* db);

// The sequences of the events naming one record, newest first.
class NamingEvents {
 public:
  // `seen` and `record` must outlive the walk.
  NamingEvents(const db::SeenSums<EventsByRecord>& seen, std::string_view record);
  std::optional<std::int64_t> next();  // none once every event was given

 private:
  std::uint32_t newest_in(std::size_t part) const;

  std::string_view record_;
  const EventsByRecord* parts_[2];  // the events a writing transaction added, then the kept ones
  std::size_t part_ = 0;
  std::uint32_t at_ = 0;
};

}  // namespace velno::finance
