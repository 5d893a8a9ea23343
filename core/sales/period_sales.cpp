#include "sales/period_sales.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "common/stamps.h"
#include "data/kept_read.h"

namespace sv::sales {
namespace {

// The engine's own summation (Kahan–Babuška–Neumaier), so a figure summed here equals the one
// SUM() gave over the same rows.
class Sum {
  public:
    void add(double r) {
        const double t = sum_ + r;
        err_ += std::fabs(sum_) > std::fabs(r) ? (sum_ - t) + r : (r - t) + sum_;
        sum_ = t;
    }
    double value() const { return sum_ + err_; }

  private:
    double sum_ = 0;
    double err_ = 0;
};

bool isNull(sqlite3_stmt* st, int col) {
    return sqlite3_column_type(st, col) == SQLITE_NULL;
}

// A walk longer than this (about ten years) finds the days past it through the engine.
constexpr std::size_t kMaxDays = 3700;

// Each local day of the period with the UTC stamp at which it starts, so a bill's day is found
// by comparing stamps rather than by a time-zone conversion per bill.
struct DayStarts {
    std::vector<std::string> dates;
    std::vector<std::string> starts;
    bool complete() const { return dates.size() <= kMaxDays; }
};

DayStarts dayStarts(Database& db, const std::string& from, const std::string& to) {
    DayStarts out;
    db.each(
        "WITH RECURSIVE d(n, day) AS (SELECT 0, date(?1) UNION ALL SELECT n + 1, date(day, "
        "'+1 day') FROM d WHERE day < date(?2) AND n < ?3) SELECT day, datetime(day, 'utc') FROM "
        "d WHERE day IS NOT NULL",
        json::array({from, to, static_cast<std::int64_t>(kMaxDays)}), [&out](sqlite3_stmt* st) {
            const auto* start = sqlite3_column_text(st, 1);
            out.dates.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            out.starts.emplace_back(start ? reinterpret_cast<const char*>(start) : "");
        });
    return out;
}

class Walk {
  public:
    Walk(Database& db, const std::string& from, const std::string& to)
        : db_(db), from_(from), to_(to), days_(dayStarts(db, from, to)) {}

    // One query: each bill followed by its lines, in stamp order (the order the stamp index
    // gives, so nothing is sorted). Reading bills and lines apart visited every bill twice.
    PeriodSales run() {
        bool first = true;
        std::int64_t current = 0;
        db_.each(std::string("SELECT b.id, b.created_at, b.net_amount, b.gst_amount, i.bill_id, "
                             "i.product_id, i.quantity, i.total, i.gst_amount, i.gst_rate FROM "
                             "bills b LEFT JOIN bill_items i ON i.bill_id = b.id") +
                     " WHERE " + localDaysBetween("b.created_at") +
                     " AND COALESCE(b.status, '') != 'VOID' ORDER BY b.created_at, b.id",
                 json::array({from_, to_}), [&](sqlite3_stmt* st) {
                     const std::int64_t id = sqlite3_column_int64(st, 0);
                     if (first || id != current) bill(st);
                     first = false;
                     current = id;
                     if (!isNull(st, 4)) line(st);
                 });
        finish();
        return std::move(out_);
    }

  private:
    // The local date of a stamp: by the day starts when it is written in the usual form and falls
    // in the walked days, else by the engine.
    std::string localDate(const char* stamp, int length) {
        if (plainStampSeconds(stamp, static_cast<std::size_t>(length)) && !days_.starts.empty()) {
            const std::string s(stamp, static_cast<std::size_t>(length));
            const auto after = std::upper_bound(days_.starts.begin(), days_.starts.end(), s);
            if (after != days_.starts.begin() && (after != days_.starts.end() || days_.complete()))
                return days_.dates[static_cast<std::size_t>(after - days_.starts.begin() - 1)];
        }
        const json row =
            db_.queryOne("SELECT date(?1, 'localtime') AS d",
                         json::array({std::string(stamp, static_cast<std::size_t>(length))}));
        return row["d"].is_string() ? row["d"].get<std::string>() : std::string();
    }

    void bill(sqlite3_stmt* st) {
        ++out_.bills;
        const auto* stamp = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        auto& day = byDay_[localDate(stamp, sqlite3_column_bytes(st, 1))];
        ++day.second;
        const bool hasNet = !isNull(st, 2);
        const bool hasGst = !isNull(st, 3);
        const double n = sqlite3_column_double(st, 2);
        const double g = sqlite3_column_double(st, 3);
        if (hasNet) {
            net_.add(n);
            day.first.add(n);
            revenue_.add(n - g);
        }
        if (hasGst) gst_.add(g);
        if (hasNet && hasGst) taxable_.add(n - g);
    }

    // A product's purchase price. Every price is read in one pass over the products when the
    // first line needs one: joining products to each line made the walk hop between three
    // tables' pages, and a lookup per product sold cost more than the pass.
    double purchasePrice(std::int64_t id) {
        if (!pricesRead_) {
            db_.each(
                "SELECT id, purchase_price FROM products", json::array(), [this](sqlite3_stmt* st) {
                    if (!isNull(st, 1))
                        prices_.emplace(sqlite3_column_int64(st, 0), sqlite3_column_double(st, 1));
                });
            pricesRead_ = true;
        }
        const auto found = prices_.find(id);
        return found == prices_.end() ? 0.0 : found->second;
    }

    void line(sqlite3_stmt* st) {
        const bool hasProduct = !isNull(st, 5);
        const bool hasQuantity = !isNull(st, 6);
        const bool hasTotal = !isNull(st, 7);
        const std::int64_t product = sqlite3_column_int64(st, 5);
        const double quantity = sqlite3_column_double(st, 6);
        const double total = sqlite3_column_double(st, 7);
        if (hasQuantity) cogs_.add(quantity * (hasProduct ? purchasePrice(product) : 0.0));
        if (hasProduct) {
            ProductSums& p = products_[product];
            if (hasQuantity) p.units.add(quantity);
            if (hasTotal) p.revenue.add(total);
        }
        RateSums& r = rates_[{!isNull(st, 9), sqlite3_column_double(st, 9)}];
        if (hasTotal) r.taxable.add(total);
        if (!isNull(st, 8)) r.gst.add(sqlite3_column_double(st, 8));
    }

    void finish() {
        out_.net = net_.value();
        out_.gst = gst_.value();
        out_.taxable = taxable_.value();
        out_.revenue = revenue_.value();
        for (auto& [date, day] : byDay_) out_.days.push_back({date, day.first.value(), day.second});
        out_.cogs = cogs_.value();
        out_.products.reserve(products_.size());
        for (const auto& [id, p] : products_)
            out_.products.emplace(id, ProductSales{p.units.value(), p.revenue.value()});
        for (const auto& [key, r] : rates_)
            out_.rates.push_back({key.first ? std::optional<double>(key.second) : std::nullopt,
                                  r.taxable.value(), r.gst.value()});
    }

    struct ProductSums {
        Sum units, revenue;
    };
    struct RateSums {
        Sum taxable, gst;
    };

    Database& db_;
    std::string from_, to_;
    DayStarts days_;
    PeriodSales out_;
    std::unordered_map<std::int64_t, double> prices_;
    bool pricesRead_ = false;
    Sum net_, gst_, taxable_, revenue_, cogs_;
    std::map<std::string, std::pair<Sum, std::int64_t>> byDay_;
    std::unordered_map<std::int64_t, ProductSums> products_;
    // The unwritten rate sorts first, as the engine's GROUP BY puts NULL first.
    std::map<std::pair<bool, double>, RateSums> rates_;
};

}  // namespace

const PeriodSales& periodSales(Core& core, const std::string& from, const std::string& to) {
    static KeptRead<PeriodSales> kept;
    Database& db = core.db();
    return kept.get(db, from + '\n' + to, [&db, &from, &to] { return Walk(db, from, to).run(); });
}

}  // namespace sv::sales
