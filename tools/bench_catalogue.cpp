// Catalogue, coupon and segmentation figures of the native core, through the operation registry
// (so JSON in and out is counted as the web view pays it).
//
//   storvane-bench-catalogue WORKLOAD.json
//
// The workload (written by tools/bench/catalogue.mjs, which runs the same one in Chromium):
//   {"runs": N, "datasets": [{"name", "image", "setup": [sql...], "searches": [text...],
//     "coupons": count, "validations": [[code, amount, customerId]...], "rfm": bool}]}
// Prints one JSON object: per dataset, the median milliseconds of every call.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "api/registry.h"
#include "bench_support.h"
#include "data/open.h"

namespace {

using Clock = std::chrono::steady_clock;
using sv::json;
using svbench::call;
using svbench::readFile;
using svbench::timeCalls;
using svbench::Timing;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: storvane-bench-catalogue WORKLOAD.json\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    const json workload = json::parse(in);
    const int runs = std::max(1, workload.value("runs", 15));

    sv::Ports ports = sv::defaultPorts();
    ports.log = std::make_shared<sv::MemoryLog>();
    sv::Core core(ports);
    core.setInitialPins({"bench-owner", "bench-admin", "bench-cashier"});

    json out = json::object();
    try {
        for (const auto& set : workload["datasets"]) {
            const sv::Bytes image = readFile(set["image"]);
            if (image.empty()) throw std::runtime_error("cannot read " + set["image"].dump());
            sv::openStoredDatabase(core, image);
            // Statements the caller wants in place first (an index under trial).
            for (const auto& sql : set.value("setup", json::array())) core.db().execute(sql);
            json figures = json::object();

            // The first search after opening builds the in-memory copy; timed once, apart.
            const auto t0 = Clock::now();
            call(core, "searchProducts", json::array({"first"}));
            figures["firstSearchMs"] =
                std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            json search = json::object();
            // One untimed pass first, as the web view's run does.
            for (const auto& text : set.value("searches", json::array()))
                call(core, "searchProducts", json::array({text}));
            for (const auto& text : set.value("searches", json::array())) {
                std::size_t rows = 0;
                const Timing t = timeCalls(
                    runs, [&] { rows = call(core, "searchProducts", json::array({text})).size(); });
                search[text.get<std::string>()] = {
                    {"ms", t.median}, {"min", t.min}, {"rows", rows}};
            }
            figures["searchProducts"] = search;

            const int coupons = set.value("coupons", 0);
            for (int i = 1; i <= coupons; ++i) {
                char code[16];
                std::snprintf(code, sizeof code, "BENCH%04d", i);
                call(core, "addCoupon",
                     json::array({{{"code", code},
                                   {"type", i % 2 ? "PERCENT" : "FLAT"},
                                   {"value", 10},
                                   {"min_bill_amount", i % 5 ? 0 : 500},
                                   {"max_discount", 200},
                                   {"usage_limit", 3},
                                   {"expires_at", "2099-12-31 23:59:59"}}}));
            }
            json validate = json::object();
            for (const auto& v : set.value("validations", json::array())) {
                std::string message;
                const Timing t =
                    timeCalls(runs, [&] { message = call(core, "validateCoupon", v)["message"]; });
                validate[v.dump()] = {{"ms", t.median}, {"min", t.min}, {"message", message}};
            }
            figures["validateCoupon"] = validate;

            if (set.value("rfm", false)) {
                const Timing t = timeCalls(std::min(runs, 7),
                                           [&] { call(core, "runRfmTagging", json::array()); });
                figures["runRfmTagging"] = {{"ms", t.median}, {"min", t.min}};
            }
            out[set["name"].get<std::string>()] = figures;
        }
    } catch (const std::exception& e) {
        std::cerr << "storvane-bench-catalogue: " << e.what() << '\n';
        return 1;
    }
    std::cout << out.dump() << '\n';
    return 0;
}
