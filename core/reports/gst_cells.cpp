#include "reports/gst_cells.h"

#include <cstdio>
#include <cstdlib>

#include "common/money.h"
#include "common/numbers.h"
#include "common/stamps.h"
#include "reports/gstin.h"

namespace sv::reports {

TaxHeads splitTax(double gst, bool intraState) {
    TaxHeads h;
    if (intraState) {
        h.cgst = toPaise(gst / 2);
        h.sgst = h.cgst;
    } else {
        h.igst = toPaise(gst);
    }
    return h;
}

std::vector<GstCell> gstCells(Core& core, const std::string& from, const std::string& to) {
    // Lines are first summed by product id, rate and state (whole-number keys, cheap to group),
    // and only those sums are looked up in the catalogue and regrouped by its text.
    const json rows = core.db().query(
        "SELECT p.id IS NOT NULL AS known, COALESCE(p.hsn_code, '') AS hsn, COALESCE(p.name, "
        "g.line_name) AS name, COALESCE(p.uom, 'PC') AS uom, g.rate, g.state, SUM(g.quantity) AS "
        "quantity, SUM(g.taxable) AS taxable, SUM(g.gst) AS gst FROM (SELECT i.product_id AS "
        "product_id, i.product_name AS line_name, COALESCE(i.gst_rate, 0) AS rate, "
        "COALESCE(b.customer_state, '') AS state, SUM(i.quantity) AS quantity, SUM(i.total) AS "
        "taxable, SUM(i.gst_amount) AS gst FROM bill_items i JOIN bills b ON b.id = i.bill_id "
        "WHERE " +
            localDaysBetween("b.created_at") +
            " AND COALESCE(b.status, '') != 'VOID' GROUP BY 1, 2, 3, 4) g LEFT JOIN products p ON "
            "p.id = g.product_id GROUP BY 1, 2, 3, 4, 5, 6",
        json::array({from, to}));
    std::vector<GstCell> cells;
    cells.reserve(rows.size());
    for (const json& r : rows) {
        GstCell c;
        c.productKnown = r["known"].get<std::int64_t>() != 0;
        c.hsn = r["hsn"].is_string() ? r["hsn"].get<std::string>() : numberText(r["hsn"]);
        c.name = r["name"].is_string() ? r["name"].get<std::string>() : numberText(r["name"]);
        c.uom = r["uom"].is_string() ? r["uom"].get<std::string>() : "PC";
        c.rate = asNumber(r["rate"]).value_or(0);
        c.state = r["state"].is_string() ? r["state"].get<std::string>() : "";
        c.quantity = asNumber(r["quantity"]).value_or(0);
        c.taxable = asNumber(r["taxable"]).value_or(0);
        c.gst = asNumber(r["gst"]).value_or(0);
        c.taxablePaise = toPaise(c.taxable);
        c.heads = splitTax(c.gst, stateCode(c.state) == kShopStateCode);
        cells.push_back(std::move(c));
    }
    return cells;
}

MonthDays monthDays(std::int64_t month, std::int64_t year) {
    if (month < 1 || month > 12) throw Error("Month must be from 1 to 12");
    if (year < 1900 || year > 9999) throw Error("Year must be from 1900 to 9999");
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    char first[16], end[16], period[16];
    std::snprintf(first, sizeof first, "%04d-%02d-01", static_cast<int>(year),
                  static_cast<int>(month));
    std::snprintf(end, sizeof end, "%04d-%02d-%02d", static_cast<int>(year),
                  static_cast<int>(month), last);
    std::snprintf(period, sizeof period, "%02d%04d", static_cast<int>(month),
                  static_cast<int>(year));
    return {first, end, period};
}

std::string paiseText(std::int64_t paise) {
    const std::int64_t whole = std::llabs(paise);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", paise < 0 ? "-" : "",
                  static_cast<long long>(whole / 100), static_cast<long long>(whole % 100));
    return buf;
}

}  // namespace sv::reports
