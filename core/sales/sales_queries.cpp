/*
 * Answers the reads over bills: lists, one day's figures, export pages and period reports. The
 * lists and day figures run their own SQL on each call, with local days turned into a condition on
 * created_at. The cost, daily, product and profit reports take their sales from the walk kept by
 * periodSales, whose result is valid only until its next call, so each uses it up or copies from
 * it before returning. Voided bills are left out of the figures and the search, but stay in the
 * lists by date and customer, the full data and the export.
 */
#include "sales/sales_queries.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

#include "common/numbers.h"
#include "common/stamps.h"
#include "data/text.h"
#include "sales/bill_search.h"
#include "sales/period_sales.h"

namespace sv::sales {
namespace {

// A NULL status compared with 'VOID' gives NULL and would drop the bill, so it is read as '' and
// the bill counts. The condition needs the bills table under the alias b.
const std::string kNotVoid = "COALESCE(b.status, '') != 'VOID'";

// Bills of the local days ?1 to ?2.
std::string inDays() {
    // Numbered placeholders let one statement repeat this condition and still bind the two dates
    // once, as getTodayStats does.
    return localDaysBetween("b.created_at");
}

// A blank date counts as missing, and spaces around a given one are removed; its format is not
// checked here.
std::string dayOrToday(Core& core, const std::optional<std::string>& date) {
    if (!date || trim(*date).empty()) return localToday(core);
    return trim(*date);
}

json oneDay(const std::string& date) {
    return json::array({date, date});
}

// `%`, `_` and the escape itself match only themselves.
std::string containsPattern(const std::string& text) {
    // Works only in a LIKE with ESCAPE '\': the text 50%_a becomes %50\%\_a%.
    std::string out = "%";
    for (char c : text) {
        if (c == '%' || c == '_' || c == '\\') out += '\\';
        out += c;
    }
    return out + "%";
}

double numberOr0(const json& v) {
    return asNumber(v).value_or(0);
}

}  // namespace

json getBillsByDate(Core& core, const std::string& date) {
    return core.db().query(
        "SELECT b.* FROM bills b WHERE " + inDays() + " ORDER BY b.created_at DESC, b.id DESC",
        oneDay(date));
}

// The items are summed in a subquery of their own, since joining the lines to the outer bills
// would repeat each bill per line: a bill of 100 with three lines would count as 300. The inner b
// hides the outer one, so the condition is written twice. COALESCE turns a day without bills into
// zeros instead of nulls.
json getTodayStats(Core& core, const std::optional<std::string>& date) {
    const std::string day = dayOrToday(core, date);
    return core.db().queryOne(
        "SELECT COALESCE(SUM(b.net_amount), 0) AS total_sales, COUNT(*) AS total_bills, "
        "COALESCE((SELECT SUM(i.quantity) FROM bill_items i JOIN bills b ON b.id = i.bill_id "
        "WHERE " +
            inDays() + " AND " + kNotVoid +
            "), 0) AS total_items, COALESCE(AVG(b.net_amount), 0) AS avg_bill, "
            "COALESCE(SUM(b.total_discount), 0) AS total_discount, COALESCE(SUM(b.gst_amount), 0) "
            "AS total_gst, COALESCE(SUM(b.net_amount * b.commission_pct / 100), 0) AS "
            "total_commission, COALESCE(MAX(b.net_amount), 0) AS highest_bill FROM bills b WHERE " +
            inDays() + " AND " + kNotVoid,
        oneDay(day));
}

// Grouped by the name on the line, not the product id: a renamed product shows under both names,
// and two products sharing a name are added up.
json getTopProducts(Core& core, const std::optional<std::string>& date) {
    return core.db().query(
        "SELECT i.product_name, SUM(i.quantity) AS total_qty, SUM(i.total) AS total_revenue "
        "FROM bill_items i JOIN bills b ON b.id = i.bill_id WHERE " +
            inDays() + " AND " + kNotVoid +
            " GROUP BY i.product_name ORDER BY total_qty DESC, total_revenue DESC, i.product_name "
            "LIMIT 10",
        oneDay(dayOrToday(core, date)));
}

// An hour without bills gets no row, so the caller has to fill the gaps.
json getHourlySales(Core& core, const std::optional<std::string>& date) {
    return core.db().query("SELECT " + localHourOf("b.created_at") +
                               " AS hour, SUM(b.net_amount) AS sales, COUNT(*) AS bills FROM bills "
                               "b WHERE " +
                               inDays() + " AND " + kNotVoid + " GROUP BY hour ORDER BY hour",
                           oneDay(dayOrToday(core, date)));
}

// Commission is worked out bill by bill at each bill's own rate, so it need not match the rate
// shown: 1000 at 5% and 1000 at 10% earn 150, while commission_pct shows 10. Bills without a
// salesman's name are left out.
json getSalesmanPerformance(Core& core, const std::optional<std::string>& date) {
    return core.db().query(
        "SELECT b.salesman_id, b.salesman_name, SUM(b.net_amount) AS total_sales, COUNT(*) AS "
        "bill_count, AVG(b.net_amount) AS avg_bill, MAX(b.commission_pct) AS commission_pct, "
        "SUM(b.net_amount * b.commission_pct / 100) AS commission_earned FROM bills b WHERE " +
            inDays() + " AND " + kNotVoid +
            " AND COALESCE(b.salesman_name, '') != '' GROUP BY b.salesman_id, b.salesman_name "
            "ORDER BY total_sales DESC, b.salesman_id",
        oneDay(dayOrToday(core, date)));
}

json getLast7DaysSales(Core& core) {
    // From the start of the local day seven days ago: up to eight days with today.
    const std::string today = localToday(core);
    // The shift by days comes before 'utc', so it moves over local calendar days and only then
    // becomes a stamp that compares with created_at. With today the 10th, it starts at local
    // midnight of the 3rd.
    return core.db().query("SELECT " + localDateOf("b.created_at") +
                               " AS date, SUM(b.net_amount) AS sales FROM bills b WHERE "
                               "b.created_at >= datetime(?1, '-7 days', 'utc') AND " +
                               kNotVoid + " GROUP BY 1 ORDER BY 1",
                           json::array({today}));
}

json getAllBills(Core& core, const std::string& search) {
    const std::string text = trim(search);
    // Only a real search tries the in-memory path; when that gives no result, the SQL below
    // answers. There an empty ?1 switches the text filter off, and the same limit of 100 holds.
    if (!text.empty())
        if (auto rows = searchBillsInMemory(core.db(), text, containsPattern(text), 100))
            return std::move(*rows);
    return core.db().query(
        "SELECT b.* FROM bills b WHERE " + kNotVoid +
            " AND (?1 = '' OR b.bill_number LIKE ?2 ESCAPE '\\' OR b.salesman_name LIKE ?2 "
            "ESCAPE '\\') ORDER BY b.created_at DESC, b.id DESC LIMIT 100",
        json::array({text, containsPattern(text)}));
}

json getBillsByCustomerId(Core& core, const json& customerId) {
    return core.db().query(
        "SELECT b.* FROM bills b WHERE b.customer_id = ?1 "
        "ORDER BY b.created_at DESC, b.id DESC LIMIT 100",
        json::array({customerId}));
}

// Has no limit, so the whole table comes back in one answer; getSalesExportPage reads in pages. A
// bill without lines has 0 items.
json getAllSalesData(Core& core) {
    return core.db().query(
        "SELECT b.*, COALESCE((SELECT SUM(i.quantity) FROM bill_items i WHERE i.bill_id = b.id), "
        "0) AS total_items FROM bills b ORDER BY b.created_at DESC, b.id DESC");
}

// Pages continue from the last row received rather than from an offset, so a bill made between two
// calls does not shift the rows still to come.
json getSalesExportPage(Core& core, std::int64_t limit,
                        const std::optional<std::string>& afterStamp,
                        std::optional<std::int64_t> afterId) {
    // Both kinds of page share this column list, which is what lets unstamped rows be appended to
    // a stamped page below.
    static const std::string kColumns =
        "SELECT b.id, b.bill_number, b.created_at, b.salesman_name, COALESCE((SELECT "
        "SUM(i.quantity) FROM bill_items i WHERE i.bill_id = b.id), 0) AS total_items, "
        "b.gross_amount, b.gst_amount, b.total_discount, b.net_amount, b.status FROM bills b ";
    // Bills without a stamp come last, newest id first; each query walks an index.
    static const std::string kUnstamped =
        kColumns + "WHERE b.created_at IS NULL AND b.id < ?1 ORDER BY b.id DESC LIMIT ?2";
    // Zero or less becomes 1: SQLite takes a negative LIMIT as no limit at all.
    limit = std::clamp<std::int64_t>(limit, 1, 100000);
    Database& db = core.db();
    // An id without a stamp means the last page ended among the unstamped bills, so the stamped
    // ones are done.
    if (afterId && !afterStamp) return db.queryTable(kUnstamped, json::array({*afterId, limit}));

    json page;
    // After a row at 10:00:05 with id 7, id 6 of the same second still comes, while 7 and 8 do
    // not.
    if (afterStamp) {
        // The first term walks the created_at index; the second settles ties within one second.
        page = db.queryTable(kColumns +
                                 "WHERE b.created_at <= ?1 AND (b.created_at < ?1 OR b.id < ?2) "
                                 "ORDER BY b.created_at DESC, b.id DESC LIMIT ?3",
                             json::array({*afterStamp, afterId.value_or(0), limit}));
    } else {
        page = db.queryTable(kColumns +
                                 "WHERE b.created_at IS NOT NULL ORDER BY b.created_at DESC, b.id "
                                 "DESC LIMIT ?1",
                             json::array({limit}));
        // Given on the first page only. It counts every bill, voided and unstamped ones too, as
        // the pages together hold them all.
        page["total"] = db.queryOne("SELECT COUNT(*) AS n FROM bills")["n"];
    }
    const auto got = static_cast<std::int64_t>(page["rows"].size());
    // A short page means the stamped bills have run out. With a limit of 100 and 97 rows, the 3
    // newest unstamped bills fill it up; INT64_MAX stands as the bound before which they start.
    if (got < limit) {
        const json rest = db.queryTable(kUnstamped, json::array({INT64_MAX, limit - got}));
        for (const auto& row : rest["rows"]) page["rows"].push_back(row);
        if (page["columns"].empty()) page["columns"] = rest["columns"];
    }
    return page;
}

double getCOGSForPeriod(Core& core, const std::string& from, const std::string& to) {
    // Valued at each product's purchase price today, not the one copied onto the line.
    return periodSales(core, from, to).cogs;
}

json getDailySalesForPeriod(Core& core, const std::string& from, const std::string& to) {
    json out = json::array();
    for (const DaySales& d : periodSales(core, from, to).days)
        out.push_back({{"date", d.date}, {"sales", d.sales}, {"count", d.count}});
    return out;
}

// Walks the products, not the sales, so an unsold product has a row of zeros, and one no longer in
// the table has none. `sold` refers to the kept walk, so periodSales must not be called again
// before the rows are built.
json getProductProfitability(Core& core, const std::string& from, const std::string& to) {
    const PeriodSales& sold = periodSales(core, from, to);
    struct Row {
        double units;
        std::int64_t id;
        json row;
    };
    std::vector<Row> rows;
    // NULLIF turns a zero price into NULL so that COALESCE moves on: selling_price 0 with
    // selling_price_1 at 45 gives 45, and 0 when neither is set.
    core.db().each(
        "SELECT id, name, category, purchase_price, COALESCE(NULLIF(selling_price, 0), "
        "NULLIF(selling_price_1, 0), 0) FROM products",
        json::array(), [&rows, &sold](sqlite3_stmt* st) {
            const std::int64_t id = sqlite3_column_int64(st, 0);
            const auto found = sold.products.find(id);
            const ProductSales figures =
                found == sold.products.end() ? ProductSales{} : found->second;
            rows.push_back(
                {figures.units, id,
                 json::array({id, columnValue(st, 1), columnValue(st, 2), columnValue(st, 3),
                              columnValue(st, 4), figures.units, figures.revenue})});
        });
    // std::sort does not keep the order of equal elements, so the id settles ties in units and the
    // list comes out the same each time.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.units != b.units ? a.units > b.units : a.id < b.id;
    });
    json out = {
        {"columns",
         {"id", "name", "category", "purchase_price", "selling_price", "units_sold", "revenue"}},
        {"rows", json::array()}};
    for (Row& r : rows) out["rows"].push_back(std::move(r.row));
    return out;
}

// Redeemed points are stored negative, so ABS turns the sum round: rows of -100 and -50 give 150
// with a count of 2. Grouping by id keeps customers with the same name apart.
json getBillTopRedeemers(Core& core) {
    return core.db().query(
        "SELECT c.name AS name, ABS(SUM(rt.points)) AS points, COUNT(*) AS count FROM "
        "reward_transactions rt JOIN customers c ON c.id = rt.customer_id WHERE UPPER(rt.type) = "
        "'REDEEM' GROUP BY c.id ORDER BY points DESC, c.id LIMIT 5");
}

json getPnL(Core& core, const std::string& from, const std::string& to) {
    // Revenue is the taxable value: the GST collected is owed to the government, not earned.
    const PeriodSales& sales = periodSales(core, from, to);
    // Expense dates are the local calendar dates a person typed.
    const json spent = core.db().queryOne(
        "SELECT COALESCE(SUM(amount), 0) AS expenses FROM expenses WHERE expense_date BETWEEN ? "
        "AND ?",
        json::array({from, to}));
    const double revenue = sales.revenue;
    const double cogs = sales.cogs;
    const double expenses = numberOr0(spent["expenses"]);
    // With revenue 1000, cost 600 and expenses 150, gross is 400, net 250 and the margin 25.
    // Without revenue the margin is given as 0, which avoids dividing by zero even when expenses
    // make net negative.
    const double gross = revenue - cogs;
    const double net = gross - expenses;
    return {{"revenue", revenue},   {"gst", sales.gst},
            {"bills", sales.bills}, {"cogs", cogs},
            {"expenses", expenses}, {"gross", gross},
            {"net", net},           {"margin", revenue == 0 ? 0.0 : net / revenue * 100}};
}

}  // namespace sv::sales
