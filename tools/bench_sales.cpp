// Sale and void figures of the native core on S3, through the operation registry (so JSON in and
// out is counted as the web view pays it).
//
//   storvane-bench-sales [WORKLOAD.json | IMAGE.sqlite]
//
// Without a workload: the image build/bench/s3.sqlite (or the one given) and the cart below. The
// workload (written by tools/bench/sales.mjs, which runs the same one in Chromium):
//   {"runs": N, "image": path, "setup": [sql...], "productIds": [5 ids], "customerId": id,
//    "couponCode": text, "warmUp": N, "warmUpCustomerId": id}
// ("setup": statements run first, such as an index under trial; "warmUp": untimed sales of the
// same cart to the other customer before the timed ones, and as many voids of them; none unless
// given.)
// Each createBill is a 5-line cart with a customer, a coupon found by its code and 10 points
// redeemed; each voidBill voids one of those bills. Prints one JSON object of medians.
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <vector>

#include "api/registry.h"
#include "bench_support.h"
#include "data/open.h"

namespace {

using sv::json;
using svbench::call;
using svbench::readFile;
using svbench::timeCalls;
using svbench::Timing;

json defaultWorkload(const std::string& image) {
    return {{"runs", 25},
            {"image", image},
            {"productIds", {101, 2345, 7777, 12000, 19999}},
            {"customerId", 4242},
            {"couponCode", "BENCHSALE"}};
}

// A cart line as the cart store builds it from a product row.
json cartLine(const json& p, int quantity) {
    return {{"product_id", p["id"]},
            {"product_name", p["name"]},
            {"barcode", p["barcode"]},
            {"barcode_format", p["barcode_format"]},
            {"image_key", p["image_key"]},
            {"quantity", quantity},
            {"mrp", p["mrp"]},
            {"selling_price", p["selling_price"]},
            {"purchase_price", p["purchase_price"]},
            {"discount", 1},
            {"gst_rate", p["gst_rate"]},
            {"stock_quantity", p["stock_quantity"]}};
}

}  // namespace

int main(int argc, char** argv) {
    const std::string first = argc > 1 ? argv[1] : "build/bench/s3.sqlite";
    json workload;
    if (first.size() > 5 && first.compare(first.size() - 5, 5, ".json") == 0) {
        std::ifstream in(first);
        workload = json::parse(in);
    } else {
        workload = defaultWorkload(first);
    }
    const int runs = std::max(1, workload.value("runs", 25));
    const int warmUp = std::max(0, workload.value("warmUp", 0));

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

        // The cart: five products as getAllProducts returns them (untimed).
        json lines = json::array();
        const json products = call(core, "getAllProducts", json::array());
        int quantity = 1;
        for (const auto& id : workload["productIds"]) {
            const auto it = std::find_if(products.begin(), products.end(),
                                         [&](const json& p) { return p["id"] == id; });
            if (it == products.end()) throw std::runtime_error("no product " + id.dump());
            lines.push_back(cartLine(*it, quantity++));
        }
        const json customer = call(core, "getCustomerById", json::array({workload["customerId"]}));
        if (customer.is_null()) throw std::runtime_error("no customer");
        const std::string code = workload["couponCode"];
        call(core, "addCoupon",
             json::array({{{"code", code},
                           {"type", "FLAT"},
                           {"value", 20},
                           {"usage_limit", 1000000},
                           {"expires_at", "2099-12-31 23:59:59"}}}));
        const json salesmen = call(core, "getActiveSalesmen", json::array());
        const json salesman = salesmen.empty() ? json::object() : salesmen[0];

        const json args = json::array({{{"lines", lines},
                                        {"salesmanId", salesman.value("id", json())},
                                        {"salesmanName", salesman.value("name", std::string())},
                                        {"commissionPct", 2},
                                        {"paymentMode", "CASH"},
                                        {"cashReceived", 100000},
                                        {"customerId", customer["id"]},
                                        {"customerName", customer["name"]},
                                        {"couponCode", code},
                                        {"couponDiscount", 20},
                                        {"pointsRedeemed", 10},
                                        {"actingUser", "bench"}}});
        std::vector<json> billIds;
        std::string lastNumber;
        if (warmUp > 0) {
            json other = args;
            const json c =
                call(core, "getCustomerById", json::array({workload["warmUpCustomerId"]}));
            if (c.is_null()) throw std::runtime_error("no warm-up customer");
            other[0]["customerId"] = c["id"];
            other[0]["customerName"] = c["name"];
            for (int i = 0; i < warmUp; ++i)
                billIds.push_back(call(core, "createBill", other)["id"]);
        }
        const Timing create = timeCalls(runs, [&] {
            const json bill = call(core, "createBill", args);
            billIds.push_back(bill["id"]);
            lastNumber = bill["bill_number"];
        });
        std::size_t next = 0;
        for (int i = 0; i < warmUp; ++i)
            call(core, "voidBill", json::array({billIds.at(next++), {{"reason", "Bench"}}}));
        const Timing voided = timeCalls(runs, [&] {
            call(core, "voidBill", json::array({billIds.at(next++), {{"reason", "Bench"}}}));
        });
        const auto* log = static_cast<sv::MemoryLog*>(ports.log.get());
        std::size_t warnings = 0;
        for (const auto& l : log->lines) warnings += l.level == sv::LogLevel::Warning;

        out["image"] = imagePath;
        out["setup"] = workload.value("setup", json::array());
        out["lines"] = lines.size();
        out["createBill"] = {{"ms", create.median}, {"min", create.min}, {"last", lastNumber}};
        out["voidBill"] = {{"ms", voided.median}, {"min", voided.min}};
        out["warnings"] = warnings;
    } catch (const std::exception& e) {
        std::cerr << "storvane-bench-sales: " << e.what() << '\n';
        return 1;
    }
    std::cout << out.dump() << '\n';
    return 0;
}
