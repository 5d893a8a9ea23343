/*
 * Cuts the bill lines of a span of local days into GST cells and keeps the result for the
 * documents that ask for it. A call to gstCells leads to computeCells, which walks the lines of
 * bills that are not void, sums them under small numeric keys, reads each product once, then sorts
 * and merges the sums by the texts a document shows. Amounts stay unrounded until a cell is
 * complete; only then do the taxable value and the tax become paise, the tax through splitTax.
 * monthDays supplies the day span for callers that work by month.
 */
#include "reports/gst_cells.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <string_view>
#include <tuple>
#include <unordered_map>

#include "common/money.h"
#include "common/numbers.h"
#include "common/stamps.h"
#include "data/kept_read.h"
#include "reports/gstin.h"

namespace sv::reports {

// Each half is rounded by itself and SGST copies CGST, so the two are equal and may add up to a
// paisa more than the tax: 0.25 rupees gives 12.5 paise a half, hence 13 + 13 = 26, where IGST
// would be 25.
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

namespace {

// SQLite's SUM: compensated, so the order the lines come in does not move the paisa.
struct Sum {
    double value = 0;
    double error = 0;
    // The low digits that the addition drops are gathered in `error`, worked out from the larger
    // operand. With value 1e16 and x 1, t stays 1e16 and error gains 1; total() puts it back.
    void add(double x) {
        const double t = value + x;
        error += std::fabs(value) >= std::fabs(x) ? (value - t) + x : (x - t) + value;
        value = t;
    }
    double total() const { return value + error; }
};

struct LineSums {
    Sum quantity, taxable, gst;
};

// A line's group before the catalogue is read: product, rate, state, and for a deleted product
// the line's own name (as numbers standing for the texts, so grouping allocates nothing).
struct LineKey {
    // A NULL product_id reads as 0, so such lines share this part of the key.
    std::int64_t productId;
    double rate;
    std::uint32_t state;
    std::uint32_t lineName;
    bool operator==(const LineKey& o) const {
        return productId == o.productId && rate == o.rate && state == o.state &&
               lineName == o.lineName;
    }
};

struct LineKeyHash {
    // A field hashed here must also be compared in operator==, or equal keys could hash apart and
    // split one group in two.
    std::size_t operator()(const LineKey& k) const {
        std::size_t h = std::hash<std::int64_t>()(k.productId);
        h = h * 1000003u ^ std::hash<double>()(k.rate);
        h = h * 1000003u ^ k.state;
        return h * 1000003u ^ k.lineName;
    }
};

// Texts numbered in the order they are first seen.
class Texts {
  public:
    // A NULL text counts as the empty string and gets the same number. The map's key must view the
    // copy held in texts_, not the caller's buffer, which SQLite may reuse at the next step; a
    // deque keeps its elements in place as it grows at the end, so those views stay valid.
    std::uint32_t number(const unsigned char* text, int length) {
        const std::string_view view = text ? std::string_view(reinterpret_cast<const char*>(text),
                                                              static_cast<std::size_t>(length))
                                           : std::string_view();
        const auto it = numbers_.find(view);
        if (it != numbers_.end()) return it->second;
        texts_.emplace_back(view);
        const auto n = static_cast<std::uint32_t>(texts_.size() - 1);
        numbers_.emplace(texts_.back(), n);
        return n;
    }
    const std::string& text(std::uint32_t n) const { return texts_[n]; }

  private:
    std::deque<std::string> texts_;  // stable addresses for the views below
    std::unordered_map<std::string_view, std::uint32_t> numbers_;
};

// An id that is not in the products table keeps `known` false and the texts empty.
struct Product {
    bool known = false;
    std::string hsn, name, uom;
};

// NULL becomes an empty string. The text is fetched before its byte count, since fetching may
// convert the value and so change its length.
std::string columnText(sqlite3_stmt* st, int col) {
    const auto* text = sqlite3_column_text(st, col);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_column_bytes(st, col)))
                : std::string();
}

// Numbers in text columns read as the interface would print them ("6109", not "6109.0").
std::string columnValueText(sqlite3_stmt* st, int col) {
    switch (sqlite3_column_type(st, col)) {
        case SQLITE_INTEGER:
        case SQLITE_FLOAT:
            return numberText(json(sqlite3_column_double(st, col)));
        default:
            return columnText(st, col);
    }
}

// The slower way into Texts, for a value not stored as text: it builds the printed form first, and
// a NULL name ends as the empty string.
std::uint32_t internValue(Texts& texts, sqlite3_stmt* st, int col) {
    const std::string text = columnValueText(st, col);
    return texts.number(reinterpret_cast<const unsigned char*>(text.data()),
                        static_cast<int>(text.size()));
}

std::vector<GstCell> computeCells(sqlite3* db, const std::string& from, const std::string& to) {
    // The month's lines are summed here by product, rate and state (a few thousand sums), and
    // only those are looked up in the catalogue; grouping the lines by text in SQL cost several
    // times the walk itself.
    RawStatement lines(
        db, ("SELECT i.product_id, i.product_name, COALESCE(i.gst_rate, 0), "
             "COALESCE(b.customer_state, ''), i.quantity, i.total, i.gst_amount, p.id IS NOT NULL "
             "FROM bill_items i JOIN bills b ON b.id = i.bill_id LEFT JOIN products p ON p.id = "
             "i.product_id WHERE " +
             localDaysBetween("b.created_at") + " AND COALESCE(b.status, '') != 'VOID'")
                .c_str());
    sqlite3_bind_text(lines.get(), 1, from.c_str(), static_cast<int>(from.size()),
                      SQLITE_TRANSIENT);
    sqlite3_bind_text(lines.get(), 2, to.c_str(), static_cast<int>(to.size()), SQLITE_TRANSIENT);

    Texts states;
    Texts lineNames;
    std::unordered_map<LineKey, LineSums, LineKeyHash> sums;
    sqlite3_stmt* st = lines.get();
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        // Kept for every line, since whether the product still exists is read later; a known
        // product's lines are merged again by its own name.
        const std::uint32_t lineName =
            sqlite3_column_type(st, 1) == SQLITE_TEXT
                ? lineNames.number(sqlite3_column_text(st, 1), sqlite3_column_bytes(st, 1))
                : internValue(lineNames, st, 1);
        LineSums& s = sums[LineKey{
            sqlite3_column_int64(st, 0), sqlite3_column_double(st, 2),
            states.number(sqlite3_column_text(st, 3), sqlite3_column_bytes(st, 3)), lineName}];
        // A NULL quantity, total or tax reads as 0 and so adds nothing.
        s.quantity.add(sqlite3_column_double(st, 4));
        s.taxable.add(sqlite3_column_double(st, 5));
        s.gst.add(sqlite3_column_double(st, 6));
    }
    // A walk that stops on an error must not pass for a shorter month.
    if (rc != SQLITE_DONE) throw Error(sqlite3_errmsg(db));

    RawStatement productRow(db, "SELECT hsn_code, name, uom FROM products WHERE id = ?1");
    std::unordered_map<std::int64_t, Product> products;
    // Reads a product on its first request and answers from the map afterwards, also for ids that
    // were not found. The reference stays good while more products are added, because an
    // unordered_map does not move its elements when it rehashes; the parts below rely on this.
    const auto product = [&](std::int64_t id) -> const Product& {
        auto [it, added] = products.try_emplace(id);
        if (!added) return it->second;
        sqlite3_stmt* q = productRow.get();
        // One statement serves all lookups, and SQLite refuses a new binding until the earlier run
        // is reset.
        sqlite3_reset(q);
        sqlite3_bind_int64(q, 1, id);
        const int found = sqlite3_step(q);
        if (found == SQLITE_ROW) {
            it->second.known = true;
            it->second.hsn = columnValueText(q, 0);
            it->second.name = columnValueText(q, 1);
            // Only a unit not stored as text, such as NULL, turns into PC; an empty text stays
            // empty.
            it->second.uom =
                sqlite3_column_type(q, 2) == SQLITE_TEXT ? columnText(q, 2) : std::string("PC");
        } else if (found != SQLITE_DONE) {
            throw Error(sqlite3_errmsg(db));
        }
        return it->second;
    };

    // Regrouped by what the documents show, in the order of known, HSN, name, unit, rate, state.
    struct Part {
        const Product* product;
        std::uint32_t lineName;
        double rate;
        std::uint32_t state;
        const LineSums* sums;
    };
    // Parts point into `products` and `sums`, so neither map may lose entries until the cells are
    // made.
    std::vector<Part> parts;
    parts.reserve(sums.size());
    for (const auto& [k, s] : sums)
        parts.push_back({&product(k.productId), k.lineName, k.rate, k.state, &s});
    // For a known product the line's own name is left out, so at one rate and state its lines
    // billed as "Soap" and as "Soap 100g" meet in one cell, as do two products with the same HSN,
    // name and unit. The tuple holds references, which is why the fallback texts are statics and
    // not temporaries. States compare by text, since their numbers only tell the order of first
    // sight.
    const auto key = [&](const Part& p) {
        static const std::string pc = "PC";
        static const std::string none;
        const bool known = p.product->known;
        using Key = std::tuple<bool, const std::string&, const std::string&, const std::string&,
                               double, const std::string&>;
        return Key(known, known ? p.product->hsn : none,
                   known ? p.product->name : lineNames.text(p.lineName),
                   known ? p.product->uom : pc, p.rate, states.text(p.state));
    };
    std::sort(parts.begin(), parts.end(),
              [&](const Part& a, const Part& b) { return key(a) < key(b); });

    std::map<std::uint32_t, bool> intraState;  // a month names a handful of states
    std::vector<GstCell> cells;
    // Equal keys are neighbours after the sort, so each run from i up to j becomes one cell. The
    // inner loop takes at least part i itself, which keeps the outer loop moving.
    for (std::size_t i = 0; i < parts.size();) {
        LineSums g;
        std::size_t j = i;
        for (; j < parts.size() && key(parts[j]) == key(parts[i]); ++j) {
            g.quantity.add(parts[j].sums->quantity.total());
            g.taxable.add(parts[j].sums->taxable.total());
            g.gst.add(parts[j].sums->gst.total());
        }
        GstCell c;
        const Part& p = parts[i];
        c.productKnown = p.product->known;
        c.hsn = c.productKnown ? p.product->hsn : std::string();
        c.name = c.productKnown ? p.product->name : lineNames.text(p.lineName);
        c.uom = c.productKnown ? p.product->uom : std::string("PC");
        c.rate = p.rate;
        c.state = states.text(p.state);
        c.quantity = g.quantity.total();
        c.taxable = g.taxable.total();
        c.gst = g.gst.total();
        // Rounded once per cell, and the documents add these paise rather than the unrounded sums:
        // two cells of 0.125 rupees make 13 + 13 = 26 paise, not 25.
        c.taxablePaise = toPaise(c.taxable);
        auto [intra, added] = intraState.try_emplace(p.state);
        // A state text that has no code compares unequal to the shop's code, so its tax goes to
        // IGST.
        if (added) intra->second = stateCode(c.state) == kShopStateCode;
        c.heads = splitTax(c.gst, intra->second);
        cells.push_back(std::move(c));
        i = j;
    }
    return cells;
}

}  // namespace

const std::vector<GstCell>& gstCells(Core& core, const std::string& from, const std::string& to) {
    Database& db = core.db();
    // The GST screen asks for the same month's documents together; they share one set of cells
    // until anything is written.
    static KeptRead<std::vector<GstCell>> kept;
    // The newline keeps the two dates apart within the key.
    return kept.get(db, from + '\n' + to,
                    [&db, &from, &to] { return computeCells(db.handle(), from, to); });
}

// The range checks come first because the month indexes kDays and the year has to fill exactly
// four digits. February 2024 gives 2024-02-01, 2024-02-29 and 022024; 1900 is divisible by 100 but
// not by 400, so its February ends on the 28th.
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

}  // namespace sv::reports
