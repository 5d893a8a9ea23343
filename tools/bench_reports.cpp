// Sales query and GST figures of the native core on S3, through the operation registry (so JSON in
// and out is counted as the web view pays it).
//
//   storvane-bench-reports [WORKLOAD.json | IMAGE.sqlite]
//
// The workload (written by tools/bench/reports.mjs, which runs the same one in Chromium):
//   {"runs": N, "image": path, "setup": [sql...], "gstin": text}
// ("setup": statements run first, such as an index under trial.) The day and the month timed
// are the image's busiest (by bill count, in the shop's local time). Prints one JSON object of
// medians per figure.
#include <fstream>
#include <iostream>

#include "bench_support.h"
#include "data/open.h"

namespace {

using sv::json;
using svbench::call;
using svbench::readFile;
using svbench::timeCalls;
using svbench::Timing;

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "build/bench/s3.sqlite";
    json workload;
    if (first.size() > 5 && first.compare(first.size() - 5, 5, ".json") == 0) {
        std::ifstream in(first);
        workload = json::parse(in);
    } else {
        workload = {{"runs", 11}, {"image", first}, {"gstin", "29AAGCB7383J1Z4"}};
    }
    const int runs = std::max(1, workload.value("runs", 11));

    sv::Ports ports = sv::defaultPorts();
    ports.log = std::make_shared<sv::MemoryLog>();
    sv::Core core(ports);
    core.setInitialPins({"bench-owner", "bench-admin", "bench-cashier"});

    json out = json::object();
    try {
        const std::string imagePath = workload["image"];
        const sv::Bytes image = readFile(imagePath);
        if (image.empty()) throw std::runtime_error("cannot read " + imagePath);
        sv::openStoredDatabase(core, image);
        for (const auto& sql : workload.value("setup", json::array())) core.db().execute(sql);

        const json busiest = core.db().queryOne(
            "SELECT (SELECT date(created_at, 'localtime') AS d FROM bills GROUP BY d ORDER BY "
            "COUNT(*) DESC LIMIT 1) AS day, (SELECT strftime('%Y-%m', created_at, 'localtime') AS "
            "m FROM bills GROUP BY m ORDER BY COUNT(*) DESC LIMIT 1) AS month");
        const std::string day = busiest["day"];
        const std::string month = busiest["month"];
        const int mm = std::stoi(month.substr(5, 2));
        const int yyyy = std::stoi(month.substr(0, 4));
        const std::string from = month + "-01";
        const std::string to = core.db().queryOne("SELECT date(?, '+1 month', '-1 day') AS d",
                                                  json::array({from}))["d"];
        const std::string gstin = workload.value("gstin", std::string("29AAGCB7383J1Z4"));
        // The year of local days that ends on the image's last day of trade.
        const json year = core.db().queryOne(
            "SELECT date(MAX(created_at), 'localtime', '-364 days') AS start, "
            "date(MAX(created_at), "
            "'localtime') AS end FROM bills");

        // Each figure is one or more calls, timed together: [name, [[operation, args]...]].
        const auto one = [](const char* name, const char* op, json args) {
            return json::array({name, json::array({json::array({op, std::move(args)})})});
        };
        // The GST documents of a month share their cells until something is written; a write
        // before each run makes every run compute them, as a screen opened after a sale does.
        const json write = json::array({"setSetting", json::array({"bench_write", "1"})});
        const auto afterWrite = [&write](const char* name, const char* op, json args) {
            return json::array({std::string(name) + ", after a write",
                                json::array({write, json::array({op, std::move(args)})})});
        };
        const json d = json::array({day});
        const json period = json::array({from, to});
        json figures = json::array({
            one("getTodayStats (busiest day)", "getTodayStats", d),
            one("getTopProducts (busiest day)", "getTopProducts", d),
            one("getHourlySales (busiest day)", "getHourlySales", d),
            one("getSalesmanPerformance (busiest day)", "getSalesmanPerformance", d),
            one("getLast7DaysSales", "getLast7DaysSales", json::array()),
            one("getBillsByDate (busiest day)", "getBillsByDate", d),
            afterWrite("getCOGSForDate (busiest day)", "getCOGSForDate", d),
            one("getAllBills (no search)", "getAllBills", json::array({""})),
            one("getAllBills (\"BILL-0123\")", "getAllBills", json::array({"BILL-0123"})),
            one("getAllBills (no match)", "getAllBills", json::array({"zzq"})),
            // The period figures share one walk of the period until something is written.
            afterWrite("getDailySalesForPeriod (busiest month)", "getDailySalesForPeriod", period),
            afterWrite("getCOGSForPeriod (busiest month)", "getCOGSForPeriod", period),
            afterWrite("getProductProfitability (busiest month)", "getProductProfitability",
                       period),
            afterWrite("getPnL (busiest month)", "getPnL", period),
            afterWrite("getGSTSummaryForPeriod (busiest month)", "getGSTSummaryForPeriod", period),
            one("runAnomalyAudit (the last year)", "runAnomalyAudit",
                json::array({year["start"], year["end"]})),
            one("getDeadStock (30+ days)", "getDeadStock", json::array({30})),
            one("getDeadStock (90+ days)", "getDeadStock", json::array({90})),
        });
        figures.push_back(json::array(
            {"buildGstr1PortalJson (busiest month, after a write)",
             json::array(
                 {write, json::array({"buildGstr1PortalJson", json::array({mm, yyyy, gstin})})})}));
        figures.push_back(json::array(
            {"getGstr3bSummary + getHsnSummary (busiest month, after a write)",
             json::array({write, json::array({"getGstr3bSummary", json::array({mm, yyyy})}),
                          json::array({"getHsnSummary", period})})}));
        json timings = json::array();
        for (const auto& f : figures) {
            std::size_t size = 0;
            const Timing t = timeCalls(runs, [&] {
                for (const auto& c : f[1]) {
                    const json r = call(core, c[0].get<std::string>(), c[1]);
                    size = r.is_array()                          ? r.size()
                           : r.is_object() && r.contains("rows") ? r["rows"].size()
                                                                 : 1;
                }
            });
            timings.push_back({{"name", f[0]}, {"ms", t.median}, {"min", t.min}, {"size", size}});
        }
        out["figures"] = figures;
        out["timings"] = timings;
        out["image"] = imagePath;
        out["setup"] = workload.value("setup", json::array());
        out["day"] = day;
        out["month"] = month;
    } catch (const std::exception& e) {
        std::cerr << "storvane-bench-reports: " << e.what() << '\n';
        return 1;
    }
    std::cout << out.dump() << '\n';
    return 0;
}
