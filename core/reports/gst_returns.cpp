/*
 * Builds the GST summaries, the GSTR-1 record and the CSV exports. The rate and HSN documents
 * start from gstCells, fold its cells into Sums through byRate or hsnGroups, and turn paise into
 * rupees only when a row is written. The bill list and the GSTR-1 CSV read the stored bills
 * instead, and the period summary takes its figures from periodSales. documentCounts serves both
 * the GSTR-1 record here and the portal file, and unlike the other bill queries here it includes
 * voided bills.
 */
#include "reports/gst_returns.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "common/csv.h"
#include "common/money.h"
#include "common/numbers.h"
#include "common/stamps.h"
#include "reports/gst_cells.h"
#include "reports/gstin.h"
#include "sales/period_sales.h"

namespace sv::reports {
namespace {

// Put in only when a row is written; the groups keep the empty code, which sorts before all
// others.
constexpr const char* kMissingHsn = "MISSING_HSN";

// Adds whole paise already rounded in the cell, so the order in which cells come in cannot change
// the money totals.
struct Sums {
    double quantity = 0;
    std::int64_t taxable = 0;
    TaxHeads heads;
    void add(const GstCell& c) {
        quantity += c.quantity;
        taxable += c.taxablePaise;
        heads += c.heads;
    }
};

// A stored value as a text cell: null is empty, a number as the interface writes it.
std::string cellText(const json& value) {
    return value.is_null() ? std::string() : numberText(value);
}

json money(std::int64_t paise) {
    return fromPaise(paise);
}

// The field order in operator< decides how rows stay arranged when they tie in the later stable
// sorts.
struct HsnKey {
    std::string hsn;
    std::string name;
    std::string uom;
    double rate;
    bool operator<(const HsnKey& o) const {
        return std::tie(hsn, name, uom, rate) < std::tie(o.hsn, o.name, o.uom, o.rate);
    }
};

// HSN rows of products that still exist; `withRate` splits them by rate.
std::vector<std::pair<HsnKey, Sums>> hsnGroups(Core& core, const std::string& from,
                                               const std::string& to, bool withRate) {
    // State is no part of the key, so one row can hold CGST and SGST from some cells and IGST from
    // others. Without `withRate` the key's rate is set to 0: a product sold at 12 and at 18
    // percent then gives one group, and with `withRate` two.
    std::map<HsnKey, Sums> groups;
    for (const GstCell& c : gstCells(core, from, to)) {
        if (!c.productKnown) continue;
        groups[{c.hsn, c.name, c.uom, withRate ? c.rate : 0.0}].add(c);
    }
    return {groups.begin(), groups.end()};
}

// `total_value` is added in paise before the conversion, so it is exactly the taxable value plus
// the tax. buildHsnCsv reads these members by name, so a renamed one must change there as well.
json hsnRow(const HsnKey& k, const Sums& s, bool withRate) {
    json row = json::object();
    row["hsn_code"] = k.hsn.empty() ? kMissingHsn : k.hsn;
    row["description"] = k.name;
    if (withRate) row["gst_rate"] = k.rate;
    row["uom"] = k.uom;
    row["quantity"] = s.quantity;
    row["total_value"] = money(s.taxable + s.heads.total());
    row["taxable_value"] = money(s.taxable);
    row["cgst"] = money(s.heads.cgst);
    row["sgst"] = money(s.heads.sgst);
    row["igst"] = money(s.heads.igst);
    row["total_tax"] = money(s.heads.total());
    return row;
}

// Takes in the cells of deleted products too, which hsnGroups skips. The map hands the rates out
// in ascending order.
std::map<double, Sums> byRate(Core& core, const MonthDays& m) {
    std::map<double, Sums> rates;
    for (const GstCell& c : gstCells(core, m.first, m.last)) rates[c.rate].add(c);
    return rates;
}

}  // namespace

// The totals are added from the same paise as the rate rows, so rows and totals agree.
// net_tax_payable is the sum of all tax heads with nothing set off, and the entries of 0 are
// constants, not results of a query.
json getGstr3bSummary(Core& core, std::int64_t month, std::int64_t year) {
    const MonthDays m = monthDays(month, year);
    json rates = json::array();
    std::int64_t taxable = 0;
    std::int64_t tax = 0;
    for (const auto& [rate, s] : byRate(core, m)) {
        taxable += s.taxable;
        tax += s.heads.total();
        rates.push_back({{"rate", rate},
                         {"taxable", money(s.taxable)},
                         {"cgst", money(s.heads.cgst)},
                         {"sgst", money(s.heads.sgst)},
                         {"igst", money(s.heads.igst)}});
    }
    return {{"period", m.period},      {"outward_taxable_supplies", money(taxable)},
            {"outward_zero_rated", 0}, {"inward_reverse_charge", 0},
            {"itc_eligible", 0},       {"net_tax_payable", money(tax)},
            {"tax_by_rate", rates}};
}

json getHsnSummary(Core& core, const std::string& from, const std::string& to) {
    auto groups = hsnGroups(core, from, to, false);
    // Largest total value first, compared in paise. The sort is stable, so equal values stay in
    // the order of HSN, name and unit that the map gave.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return a.second.taxable + a.second.heads.total() >
               b.second.taxable + b.second.heads.total();
    });
    json out = json::array();
    for (const auto& [k, s] : groups) out.push_back(hsnRow(k, s, false));
    return out;
}

json getHsnRateSummary(Core& core, const std::string& from, const std::string& to) {
    auto groups = hsnGroups(core, from, to, true);
    // Codes ascend as text while rates descend within a code: 3401 at 18 comes before 3401 at 5.
    // Rows without a code come first, and stability keeps the order of name and unit within a
    // rate.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        if (a.first.hsn != b.first.hsn) return a.first.hsn < b.first.hsn;
        return a.first.rate > b.first.rate;
    });
    json out = json::array();
    for (const auto& [k, s] : groups) out.push_back(hsnRow(k, s, true));
    return out;
}

// The first and last numbers are the lowest and highest in the database's ordering of bill_number,
// not the earliest and latest by time. Voided bills are in `total` as well as in `cancelled`.
// Without bills MIN, MAX and SUM are NULL, which the typed reads below would reject, so COALESCE
// turns them into empty texts and 0.
DocumentCounts documentCounts(Core& core, const std::string& firstDay, const std::string& lastDay) {
    const json row = core.db().queryOne(
        "SELECT COALESCE(MIN(b.bill_number), '') AS first, COALESCE(MAX(b.bill_number), '') AS "
        "last, COUNT(*) AS total, COALESCE(SUM(b.status = 'VOID'), 0) AS cancelled FROM bills b "
        "WHERE " +
            localDaysBetween("b.created_at"),
        json::array({firstDay, lastDay}));
    return {row["first"].get<std::string>(), row["last"].get<std::string>(),
            row["total"].get<std::int64_t>(), row["cancelled"].get<std::int64_t>()};
}

// `gstin` and `placeOfSupply` are written as given, and each b2cs row carries the same place. A
// month without bills still gets one document entry, with empty numbers and zero counts, where the
// portal file has an empty list.
json buildGstr1Json(Core& core, std::int64_t month, std::int64_t year, const std::string& gstin,
                    const std::string& placeOfSupply) {
    const MonthDays m = monthDays(month, year);
    json b2cs = json::array();
    for (const auto& [rate, s] : byRate(core, m))
        b2cs.push_back({{"typ", "OE"},
                        {"pos", placeOfSupply},
                        {"txval", money(s.taxable)},
                        {"rt", rate},
                        {"iamt", money(s.heads.igst)},
                        {"camt", money(s.heads.cgst)},
                        {"samt", money(s.heads.sgst)}});
    const DocumentCounts d = documentCounts(core, m.first, m.last);
    return {{"gstin", gstin},
            {"fp", m.period},
            {"b2cs", b2cs},
            {"hsn", {{"data", getHsnSummary(core, m.first, m.last)}}},
            {"doc",
             {{"docdet", json::array({{{"doc_num", 1},
                                       {"from", d.from},
                                       {"to", d.to},
                                       {"totnum", d.total},
                                       {"cancel", d.cancelled},
                                       {"net_issue", d.total - d.cancelled}}})}}}};
}

// Works from the amounts stored on each bill, so the tax is split and rounded per bill and not per
// cell. A bill of net 118 with GST 18 in the shop's own state shows taxable 100, CGST 9 and SGST
// 9.
std::string buildGstr1Csv(Core& core, std::int64_t month, std::int64_t year) {
    const MonthDays m = monthDays(month, year);
    const json bills = core.db().query(
        "SELECT b.bill_number, " + localDateOf("b.created_at") +
            " AS day, b.net_amount, b.gst_amount, b.payment_mode, b.customer_state FROM bills b "
            "WHERE " +
            localDaysBetween("b.created_at") +
            " AND COALESCE(b.status, '') != 'VOID' ORDER BY b.created_at, b.id",
        json::array({m.first, m.last}));
    std::string out = "Bill No,Date,Taxable Value,CGST,SGST,IGST,Total GST,Net Amount,Payment Mode";
    for (const json& b : bills) {
        // An amount that gives no number counts as 0, so the bill still gets its row.
        const double net = asNumber(b["net_amount"]).value_or(0);
        const double gst = asNumber(b["gst_amount"]).value_or(0);
        // A NULL state is read as the empty text, since get<std::string>() would throw on it.
        const std::string state =
            b["customer_state"].is_string() ? b["customer_state"].get<std::string>() : "";
        const TaxHeads h = splitTax(gst, stateCode(state) == kShopStateCode);
        // The break goes before each row, so the text ends without one and an empty month is just
        // the heading line. The values below must keep the order of that heading.
        out += '\n';
        out += csvRow({csvText(cellText(b["bill_number"])), csvText(cellText(b["day"])),
                       csvAmount(net - gst), csvAmount(fromPaise(h.cgst)),
                       csvAmount(fromPaise(h.sgst)), csvAmount(fromPaise(h.igst)), csvAmount(gst),
                       csvAmount(net), csvText(cellText(b["payment_mode"]))});
    }
    return out;
}

std::string buildHsnCsv(Core& core, const std::string& from, const std::string& to) {
    std::string out =
        "HSN Code,Description,GST Rate,UOM,Quantity,Taxable Value,CGST,SGST,IGST,Total Tax,Total "
        "Value";
    for (const json& r : getHsnRateSummary(core, from, to)) {
        // Works for the money members only: hsnRow sets each of them as a number, in rupees.
        const auto cash = [&r](const char* key) { return csvAmount(r[key].get<double>()); };
        out += '\n';
        // The rate is written as text with its sign, so 18 shows as 18%.
        out += csvRow({csvText(cellText(r["hsn_code"])), csvText(cellText(r["description"])),
                       csvText(cellText(r["gst_rate"]) + "%"), csvText(cellText(r["uom"])),
                       csvNumber(asNumber(r["quantity"]).value_or(0)), cash("taxable_value"),
                       cash("cgst"), cash("sgst"), cash("igst"), cash("total_tax"),
                       cash("total_value")});
    }
    return out;
}

// Lists the bills newest first, with the id settling equal stamps. `inter_state` is added after
// the query because the state lookup is a C++ function.
json getGstr1Bills(Core& core, const std::string& from, const std::string& to) {
    json bills = core.db().query(
        "SELECT b.bill_number, b.created_at, COALESCE(b.customer_state, '') AS customer_state, "
        "b.net_amount, b.gst_amount FROM bills b WHERE " +
            localDaysBetween("b.created_at") +
            " AND COALESCE(b.status, '') != 'VOID' ORDER BY b.created_at DESC, b.id DESC",
        json::array({from, to}));
    // A bill without a state was made at the counter: the shop's own state.
    std::map<std::string, bool> interState;
    for (json& b : bills) {
        const std::string state = b["customer_state"].get<std::string>();
        auto [known, added] = interState.try_emplace(state, false);
        // Each distinct state text is judged once. A blank one must be caught before the codes are
        // compared; a state that has no code is unequal to the shop's code and so counts as
        // inter-state.
        if (added)
            known->second = state.find_first_not_of(" \t") != std::string::npos &&
                            stateCode(state) != kShopStateCode;
        b["inter_state"] = known->second;
    }
    return bills;
}

// Uses the totals of periodSales, not the cells, and looks at no state: the tax is halved whatever
// the bills say, so GST of 18 gives CGST 9 and SGST 9, with IGST fixed at 0. The halves are not
// rounded here.
json getGSTSummaryForPeriod(Core& core, const std::string& from, const std::string& to) {
    const sales::PeriodSales& sold = sales::periodSales(core, from, to);
    json breakdown = json::array();
    // Sales without a rate keep a null gst_rate instead of passing for 0 percent.
    for (const sales::RateSales& r : sold.rates)
        breakdown.push_back({{"gst_rate", r.rate ? json(*r.rate) : json(nullptr)},
                             {"taxable", r.taxable},
                             {"gst", r.gst}});
    return {{"taxable", sold.taxable}, {"gst", sold.gst}, {"cgst", sold.gst / 2},
            {"sgst", sold.gst / 2},    {"igst", 0},       {"net", sold.net},
            {"breakdown", breakdown}};
}

}  // namespace sv::reports
