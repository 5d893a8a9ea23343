/*
 * Turns a month's GST cells into the JSON for the portal upload, or throws with the reason why it
 * cannot. buildGstr1PortalJson first settles the GSTIN and the month, then checks the cells before
 * adding any up, so a month that fails yields no partial result. A single pass then feeds two
 * groupings from the same paise: by place of supply and rate, and by HSN code, unit and rate. The
 * document counts come from the bills themselves and are put in last.
 */
#include "reports/gst_portal.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "common/money.h"
#include "data/text.h"
#include "reports/gst_cells.h"
#include "reports/gst_returns.h"
#include "reports/gstin.h"

namespace sv::reports {
namespace {

// The rates the portal accepts.
constexpr double kPortalRates[] = {0, 0.1, 0.25, 1, 1.5, 3, 5, 6, 7.5, 12, 18, 28, 40};
// Counted in characters, not bytes.
constexpr std::size_t kDescriptionLimit = 30;

// Compared with a small tolerance, since a rate held as a double need not equal the listed one bit
// for bit.
bool isPortalRate(double rate) {
    return std::any_of(std::begin(kPortalRates), std::end(kPortalRates),
                       [rate](double r) { return std::fabs(r - rate) < 1e-9; });
}

// The set has already sorted the names and dropped duplicates; an empty set gives an empty text.
std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// The first characters of a description, never cutting a UTF-8 character in two.
std::string cutDescription(const std::string& text) {
    // Steps over whole characters and adds up their bytes, so thirty characters of three bytes
    // each keep 90 bytes.
    std::size_t chars = 0;
    std::size_t i = 0;
    while (i < text.size() && chars < kDescriptionLimit) {
        std::size_t length = 1;
        codePointAt(text, i, length);
        i += length;
        ++chars;
    }
    return text.substr(0, i);
}

struct Sums {
    double quantity = 0;
    std::int64_t taxable = 0;
    TaxHeads heads;
};

json money(std::int64_t paise) {
    return fromPaise(paise);
}

}  // namespace

// Case and outer spaces do not matter: " kg " becomes KG and then KGS. An empty unit is not in the
// table and gives OTH.
std::string portalUnitCode(const std::string& uom) {
    static const std::map<std::string, std::string> kCodes = {
        {"PC", "PCS"},  {"KG", "KGS"},   {"L", "LTR"},   {"M", "MTR"},
        {"BOX", "BOX"}, {"PAIR", "PRS"}, {"DOZ", "DOZ"},
    };
    const auto it = kCodes.find(upperAscii(trim(uom)));
    return it == kCodes.end() ? "OTH" : it->second;
}

json buildGstr1PortalJson(Core& core, std::int64_t month, std::int64_t year,
                          const std::string& gstin) {
    const std::string id = upperAscii(trim(gstin));
    if (const auto problem = gstinProblem(id)) throw Error(*problem);
    // The first two digits of a GSTIN are its state code.
    const std::string shopState = id.substr(0, 2);
    const MonthDays m = monthDays(month, year);
    const std::vector<GstCell>& cells = gstCells(core, m.first, m.last);

    // Problems are gathered over the whole month, so one message names each product, state or rate
    // of its kind. The kinds are reported one at a time, HSN codes first.
    std::set<std::string> missingHsn, unknownStates, badRates;
    for (const GstCell& c : cells) {
        // Tested before the HSN because a deleted product's cell has an empty code too and would
        // otherwise be listed like a product that still exists.
        if (!c.productKnown)
            missingHsn.insert(c.name + " (deleted product)");
        else if (trim(c.hsn).empty())
            missingHsn.insert(c.name);
        if (!stateCode(c.state)) unknownStates.insert("\"" + c.state + "\"");
        if (!isPortalRate(c.rate)) badRates.insert(json(c.rate).dump() + "%");
    }
    if (!missingHsn.empty())
        throw Error(
            "Cannot build the portal file: these products sold in the month have no HSN "
            "code: " +
            joined(missingHsn));
    if (!unknownStates.empty())
        throw Error(
            "Cannot build the portal file: bills of the month name a customer state that "
            "is no Indian state or union territory: " +
            joined(unknownStates));
    if (!badRates.empty())
        throw Error("Cannot build the portal file: the portal accepts no GST rate of " +
                    joined(badRates));

    // Tax heads follow the place of supply against the GSTIN's own state.
    std::map<std::pair<std::string, double>, Sums> supplies;
    std::map<std::tuple<std::string, std::string, double>, Sums> hsn;
    std::map<std::tuple<std::string, std::string, double>, std::string> descriptions;
    for (const GstCell& c : cells) {
        // Holds a value here, as a state without a code has already thrown above.
        const std::string pos = *stateCode(c.state);
        // c.heads is not used because it is split by kShopStateCode: with a GSTIN that starts with
        // 27, a supply to state 29 has CGST and SGST there but is IGST in this file.
        const TaxHeads heads = splitTax(c.gst, pos == shopState);
        Sums& s = supplies[{pos, c.rate}];
        s.taxable += c.taxablePaise;
        s.heads += heads;
        // Products that share a code, portal unit and rate fall into one row, also when their own
        // units differ but both map to OTH.
        const auto key = std::make_tuple(trim(c.hsn), portalUnitCode(c.uom), c.rate);
        Sums& h = hsn[key];
        h.quantity += c.quantity;
        h.taxable += c.taxablePaise;
        h.heads += heads;
        descriptions.emplace(key, c.name);  // cells come in name order: the first name stays
    }

    json b2cs = json::array();
    for (const auto& [key, s] : supplies) {
        const bool intra = key.first == shopState;
        json e = {{"sply_ty", intra ? "INTRA" : "INTER"},
                  {"pos", key.first},
                  {"typ", "OE"},
                  {"rt", key.second},
                  {"txval", money(s.taxable)}};
        if (intra) {
            e["camt"] = money(s.heads.cgst);
            e["samt"] = money(s.heads.sgst);
        } else {
            e["iamt"] = money(s.heads.igst);
        }
        e["csamt"] = 0;
        b2cs.push_back(std::move(e));
    }

    json rows = json::array();
    int num = 0;
    // Each key here also has a description, since both maps were filled in the same loop, so the
    // lookup below adds no blank entry.
    for (const auto& [key, s] : hsn) {
        rows.push_back({{"num", ++num},
                        {"hsn_sc", std::get<0>(key)},
                        {"desc", cutDescription(descriptions[key])},
                        {"uqc", std::get<1>(key)},
                        {"qty", s.quantity},
                        {"rt", std::get<2>(key)},
                        {"txval", money(s.taxable)},
                        {"iamt", money(s.heads.igst)},
                        {"camt", money(s.heads.cgst)},
                        {"samt", money(s.heads.sgst)},
                        {"csamt", 0}});
    }

    // Voided bills are part of `total` although the cells leave them out, and net_issue takes them
    // off again: 50 bills with 2 voided give totnum 50, cancel 2 and net_issue 48.
    const DocumentCounts d = documentCounts(core, m.first, m.last);
    json docDetails = json::array();
    // A month without bills has no first or last number, so the list stays empty.
    if (d.total > 0)
        docDetails.push_back({{"doc_num", 1},
                              {"docs", json::array({{{"num", 1},
                                                     {"from", d.from},
                                                     {"to", d.to},
                                                     {"totnum", d.total},
                                                     {"cancel", d.cancelled},
                                                     {"net_issue", d.total - d.cancelled}}})}});

    return {{"gstin", id},
            {"fp", m.period},
            {"version", kGstr1PortalVersion},
            {"hash", "hash"},
            {"b2cs", b2cs},
            {"hsn", {{"hsn_b2c", rows}}},
            {"doc_issue", {{"doc_det", docDetails}}}};
}

}  // namespace sv::reports
