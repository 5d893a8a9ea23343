// The GST filing summary: GSTR-3B by rate, HSN-wise summaries, the GSTR-1 record and the CSV
// sheets the accountant receives. Money is rounded half up to the paisa; voided bills count only
// in the GSTR-1 document counts.
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv::reports {

json getGstr3bSummary(Core& core, std::int64_t month, std::int64_t year);
// Highest total_value first.
json getHsnSummary(Core& core, const std::string& from, const std::string& to);
// With gst_rate; by stored HSN code (empty first), then rate, highest first.
json getHsnRateSummary(Core& core, const std::string& from, const std::string& to);
json buildGstr1Json(Core& core, std::int64_t month, std::int64_t year, const std::string& gstin,
                    const std::string& placeOfSupply);
// One line per non-void bill; an inter-state bill's tax shows as IGST.
std::string buildGstr1Csv(Core& core, std::int64_t month, std::int64_t year);
std::string buildHsnCsv(Core& core, const std::string& from, const std::string& to);
// The non-void bills of the local days from … to, newest first, for the reports screen's GSTR-1
// sheet: bill_number, created_at, customer_state, net_amount, gst_amount and inter_state (a
// state is named and it is not the shop's own, so the tax is IGST).
json getGstr1Bills(Core& core, const std::string& from, const std::string& to);
// Unrounded, for the reports screen.
json getGSTSummaryForPeriod(Core& core, const std::string& from, const std::string& to);

// The month's bill numbers for the GSTR-1 document counts, voided bills as cancelled.
struct DocumentCounts {
    std::string from;
    std::string to;
    std::int64_t total = 0;
    std::int64_t cancelled = 0;
};
DocumentCounts documentCounts(Core& core, const std::string& firstDay, const std::string& lastDay);

}  // namespace sv::reports
