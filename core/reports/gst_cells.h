// The month's outward supplies cut into cells: one per HSN code, product name, unit, rate and
// customer state. Every GST document adds up the same cells in whole paise, so the GSTR-3B, the
// HSN sheets, the GSTR-1 record and the portal file agree with each other to the paisa.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core.h"

namespace sv::reports {

// The shop's own state; its bills' GST splits into CGST and SGST, any other state's is IGST.
inline constexpr const char* kShopStateCode = "29";

struct TaxHeads {
    std::int64_t cgst = 0;
    std::int64_t sgst = 0;
    std::int64_t igst = 0;
    std::int64_t total() const { return cgst + sgst + igst; }
    TaxHeads& operator+=(const TaxHeads& o) {
        cgst += o.cgst;
        sgst += o.sgst;
        igst += o.igst;
        return *this;
    }
};

// Tax of `gst` rupees, rounded half up to the paisa: halves for an intra-state supply.
TaxHeads splitTax(double gst, bool intraState);

struct GstCell {
    bool productKnown = true;  // false when the line's product has been deleted
    std::string hsn;           // as stored; empty when not recorded
    std::string name;          // the product's name (the line's own for a deleted product)
    std::string uom;
    double rate = 0;
    std::string state;  // the bill's customer_state
    double quantity = 0;
    double taxable = 0;  // unrounded sums
    double gst = 0;
    std::int64_t taxablePaise = 0;
    TaxHeads heads;  // split by the shop's own state
};

// The cells of the local days from … to: deleted products first, then by HSN, name, unit, rate
// and state. The reference stays valid until the next call.
const std::vector<GstCell>& gstCells(Core& core, const std::string& from, const std::string& to);

// The first and last day ("YYYY-MM-DD") of a month; fails on a month outside 1 to 12 or a year
// outside 1900 to 9999.
struct MonthDays {
    std::string first;
    std::string last;
    std::string period;  // "MMYYYY"
};
MonthDays monthDays(std::int64_t month, std::int64_t year);

}  // namespace sv::reports
