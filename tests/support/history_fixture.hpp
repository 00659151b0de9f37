// A small workshop database whose documents span all five record kinds of the record
// history for one customer and its vehicles, with instants chosen to test the ordering.
#pragma once

#include "support/schema_db.hpp"

namespace velno::test::history {

// Customers: kMaria owns kUno and kPalio (archived); kJoao owns kGol, which kMaria owned
// before (an inspection of kGol froze kMaria as its customer).
inline constexpr auto kMaria = "c1000000-0000-4000-8000-000000000001";
inline constexpr auto kJoao = "c2000000-0000-4000-8000-000000000002";
inline constexpr auto kUno = "ae000000-0000-4000-8000-000000000001";
inline constexpr auto kPalio = "ae000000-0000-4000-8000-000000000002";
inline constexpr auto kGol = "ae000000-0000-4000-8000-000000000003";
inline constexpr auto kAna = "e0000000-0000-4000-8000-000000000001";

// Inspections: completed with kMaria frozen (kUno), draft without snapshot (kUno, same
// instant as the first), kMaria frozen on kGol.
inline constexpr auto kInspectionMaria = "10000000-0000-4000-8000-000000000001";
inline constexpr auto kInspectionDraft = "10000000-0000-4000-8000-000000000002";
inline constexpr auto kInspectionGol = "10000000-0000-4000-8000-000000000003";
// Estimate 1 (kUno): revision 1 issued with a frozen name, revision 2 a draft without one.
// Estimate 2 (kPalio): revision 1 approved, the source of title kTitlePartial.
inline constexpr auto kRevisionIssued = "20000000-0000-4000-8000-000000000001";
inline constexpr auto kRevisionDraft = "20000000-0000-4000-8000-000000000002";
inline constexpr auto kRevisionApproved = "20000000-0000-4000-8000-000000000003";
inline constexpr auto kOrderUno = "40000000-0000-4000-8000-000000000001";
inline constexpr auto kOrderGol = "40000000-0000-4000-8000-000000000002";
inline constexpr auto kAppointmentUno = "50000000-0000-4000-8000-000000000001";
// Customer titles of kMaria, one per status: paid (linked to kOrderUno), partial (from the
// approved revision), overdue, cancelled, open (payable); plus one of kJoao and one of a
// party that is no customer.
inline constexpr auto kTitlePaid = "60000000-0000-4000-8000-000000000001";
inline constexpr auto kTitlePartial = "60000000-0000-4000-8000-000000000002";
inline constexpr auto kTitleOverdue = "60000000-0000-4000-8000-000000000003";
inline constexpr auto kTitleCancelled = "60000000-0000-4000-8000-000000000004";
inline constexpr auto kTitleOpen = "60000000-0000-4000-8000-000000000005";
inline constexpr auto kTitleJoao = "60000000-0000-4000-8000-000000000007";

// Number of extra appointments of kJoao on kGol, for paging beyond one page.
inline constexpr int kJoaoExtraAppointments = 120;

// Fills a fully migrated database with the rows above; fails the current test on error.
void fill_history_fixture(SchemaDb& db);

}  // namespace velno::test::history
