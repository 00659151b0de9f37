// Deciding an estimate: issuing a draft with its frozen snapshot, and recording the customer's
// approval, refusal or a cancellation.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <string>

#include "bridge/answer.hpp"
#include "estimates/records.hpp"

namespace velno::estimates {

// Command `act_estimate`: moves the estimate's latest revision draft→issued (freezing the
// revision snapshot), draft→cancelled or issued→approved/refused/cancelled (each writing one
// decision row), appends one event and answers the revision's detail read after the commit.
// Every refusal (see the sentences beside each rule) leaves the database as it was.
std::expected<bridge::RawJson, std::string> act_estimate(const EstimateAction& input, sqlite3* db);

}  // namespace velno::estimates
