// The till audit: bills of a period tested against six rules that often hide cash leakage
// (heavy discounts, quick voids, round totals, sales at night, large change, no salesman). It
// reads bills only. A bill's day and hour are those of its stamp in the shop's time zone.
#pragma once

#include <string>

#include "common/core.h"

namespace sv::reports {

// Bills of the local days `from` to `to` (inclusive), voided ones included, newest first; each
// rule that holds adds one flag, in rule order. Result: {period, flaggedBills, summary}.
json runAnomalyAudit(Core& core, const std::string& from, const std::string& to);

// The flags of an audit result as CSV: "Bill No,Flag,Severity,Detail,Date", the detail always
// quoted, the date the bill's local date, hours and minutes.
std::string buildAuditCsv(const json& result);

}  // namespace sv::reports
