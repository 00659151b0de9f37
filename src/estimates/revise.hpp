// Revising an estimate: the latest revision, once issued or decided, copied into a new draft.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "estimates/records.hpp"

namespace velno::estimates {

// Command `revise_estimate`: copies the estimate's latest revision (not a draft, at the
// version the page read) into revision number + 1 as a draft, with its header and a copy of
// every item under new ids, records `revision_created` on the new revision and answers the
// new revision's detail. A copy the registers no longer allow (the vehicle changed owner, the
// inspection changed vehicle) is refused with a sentence of its own. Every refusal leaves the
// database as it was; the source revision is never written.
std::expected<bridge::RawJson, std::string> revise_estimate(const EstimateRevisionInput& input, sqlite3* db);

}  // namespace velno::estimates
