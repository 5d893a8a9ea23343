// The read side of the billService: lists and figures over bills for the bill history, the
// dashboard, the daily report, the reports, profit and loss, the customer profile and the export.
// Dates are "YYYY-MM-DD" local calendar dates; a bill's day and hour are those of its stamp in
// the shop's time zone. Sales, revenue, commission, top-product and hourly figures leave voided
// bills out; listings show them with their status.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/core.h"

namespace sv::sales {

json getBillsByDate(Core& core, const std::string& date);
// A blank or absent date means the local today.
json getTodayStats(Core& core, const std::optional<std::string>& date);
json getTopProducts(Core& core, const std::optional<std::string>& date);
json getHourlySales(Core& core, const std::optional<std::string>& date);
json getSalesmanPerformance(Core& core, const std::optional<std::string>& date);
json getLast7DaysSales(Core& core);
json getAllBills(Core& core, const std::string& search);
// The customer's own bills, by the id the sale recorded; a walk-in bill that only carries a name
// belongs to no one's list, even when the name is the customer's.
json getBillsByCustomerId(Core& core, const json& customerId);
json getAllSalesData(Core& core);
// One page of the sales export, newest first: at most `limit` bills older than the cursor
// (created_at, id) of the last row of the page before, or from the newest when there is none;
// bills without a stamp follow all others, newest id first.
// A table (columns named once, rows as arrays) of id, bill_number, created_at, salesman_name,
// total_items, gross_amount, gst_amount, total_discount, net_amount and status; the first page
// also carries `total`, the number of bills. Pages keep the window answering at 165,000 bills.
json getSalesExportPage(Core& core, std::int64_t limit,
                        const std::optional<std::string>& afterStamp,
                        std::optional<std::int64_t> afterId);
double getCOGSForPeriod(Core& core, const std::string& from, const std::string& to);
json getDailySalesForPeriod(Core& core, const std::string& from, const std::string& to);
// Every product, sold or not, most units first: a table (columns named once, rows as arrays) of
// id, name, category, purchase_price, selling_price, units_sold and revenue.
json getProductProfitability(Core& core, const std::string& from, const std::string& to);
// Revenue is net of GST (the taxable value); `gst` is the tax collected, apart.
json getPnL(Core& core, const std::string& from, const std::string& to);
// The bill side's top five redeemers of all time: customers that still exist, with how many
// redemptions. The loyalty screen's list of the same name counts unknown customers too.
json getBillTopRedeemers(Core& core);

}  // namespace sv::sales
