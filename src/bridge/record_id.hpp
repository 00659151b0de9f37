// `RecordId`: the input of every single-record read ({id}).
#pragma once

#include <string>

#include "json/record_reader.hpp"

namespace velno::bridge {

// The id of the record a read concerns, taken exactly as sent (no trimming, no form check).
// Undeclared keys are skipped.
struct RecordId {
  std::string id;

  static const json::RecordSpec<RecordId>& spec();
};

}  // namespace velno::bridge
