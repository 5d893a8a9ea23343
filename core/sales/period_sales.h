// A period's bills and bill lines, walked once. The reports screen asks for a period's cost of
// goods, daily sales, GST split, product figures and profit and loss together, and each of them
// walked the same bills and lines again: at a busy shop's year that walk is most of a load. The
// walk is kept until the next change to the database (or another connection), so one load pays
// for it once; any write, even one undone, makes the next read walk again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/core.h"

namespace sv::sales {

struct DaySales {
    std::string date;  // local calendar date
    double sales = 0;  // sum of net_amount
    std::int64_t count = 0;
};

struct ProductSales {
    double units = 0;    // sum of quantity
    double revenue = 0;  // sum of the lines' total
};

struct RateSales {
    std::optional<double> rate;  // the lines' gst_rate; none when it was not written
    double taxable = 0;          // sum of the lines' total
    double gst = 0;
};

// Non-void bills of the local days from … to, both included.
struct PeriodSales {
    std::int64_t bills = 0;
    double net = 0;              // sum of net_amount
    double gst = 0;              // sum of gst_amount
    double taxable = 0;          // sum of net_amount − gst_amount over bills with both
    double revenue = 0;          // sum of net_amount − gst_amount, a missing gst taken as 0
    std::vector<DaySales> days;  // days with bills, in date order
    double cogs = 0;             // quantity × the product's purchase price today, 0 for unknown
    std::unordered_map<std::int64_t, ProductSales> products;  // by product_id
    std::vector<RateSales> rates;                             // by rate, the unwritten rate first
};

// Valid until the next call.
const PeriodSales& periodSales(Core& core, const std::string& from, const std::string& to);

}  // namespace sv::sales
