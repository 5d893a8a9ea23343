// A fresh database with products, customers and coupons for the bill engine tests; sales go
// through the operation registry as the interface calls them.
#pragma once

#include <sqlite3.h>

#include <string>

#include "customer_fixture.h"

namespace svtest {

class SalesDb : public CustomerDb {
  protected:
    std::int64_t addProduct(const std::string& name, double stock, double mrp = 120,
                            double price = 100, double gst = 18, double cost = 70) {
        db().execute(
            "INSERT INTO products (name, stock_quantity, mrp, selling_price, gst_rate, "
            "purchase_price) VALUES (?, ?, ?, ?, ?, ?)",
            sv::json::array({name, stock, mrp, price, gst, cost}));
        return db().lastInsertRowid();
    }

    // A cart line as the cart store holds it.
    static sv::json line(std::int64_t productId, double quantity, double price = 100,
                         double discount = 0, double gst = 18, double mrp = 120) {
        return sv::json{{"product_id", productId},
                        {"product_name", "Product " + std::to_string(productId)},
                        {"barcode", ""},
                        {"barcode_format", "CODE128"},
                        {"image_key", nullptr},
                        {"quantity", quantity},
                        {"mrp", mrp},
                        {"selling_price", price},
                        {"purchase_price", 70},
                        {"discount", discount},
                        {"gst_rate", gst},
                        {"stock_quantity", 50}};
    }

    std::int64_t addCoupon(const std::string& code, int usageLimit = 1, int used = 0) {
        db().execute(
            "INSERT INTO coupons (code, type, value, usage_limit, used_count) VALUES (?, 'FLAT', "
            "50, ?, ?)",
            sv::json::array({code, usageLimit, used}));
        return db().lastInsertRowid();
    }

    // The envelope of createBill for one sale record (named fields, as the till sends it).
    sv::json sale(const sv::json& record) { return call("createBill", sv::json::array({record})); }
    // The new bill row of a sale that must succeed.
    sv::json bill(const sv::json& record) {
        const sv::json e = sale(record);
        EXPECT_TRUE(e["ok"].get<bool>()) << e.dump();
        return e.value("result", sv::json());
    }

    double stock(std::int64_t productId) {
        return db()
            .queryOne("SELECT stock_quantity AS q FROM products WHERE id = ?",
                      sv::json::array({productId}))["q"]
            .get<double>();
    }
    double ledgerSum(std::int64_t customerId) {
        return db()
            .queryOne(
                "SELECT COALESCE(SUM(points), 0) AS s FROM reward_transactions WHERE "
                "customer_id = ?",
                sv::json::array({customerId}))["s"]
            .get<double>();
    }
    sv::json coupon(std::int64_t id) {
        return db().queryOne("SELECT used_count, is_active FROM coupons WHERE id = ?",
                             sv::json::array({id}));
    }
    // Every row of the tables a sale or a void writes, to show that nothing changed.
    sv::json snapshot() {
        sv::json out = sv::json::object();
        for (const char* t : {"bills", "bill_items", "products", "customers", "coupons",
                              "reward_transactions", "audit_log"})
            out[t] = db().query(std::string("SELECT * FROM ") + t + " ORDER BY rowid");
        return out;
    }
    std::vector<std::string> warnings() {
        return core.lines(sv::LogLevel::Warning, "[bills] Non-critical side-effect failed: ");
    }
};

// Refuses reading `bills` outside a transaction: the sale itself runs, reading it back fails.
inline int denyBillReadsAfterCommit(void* db, int action, const char* table, const char*,
                                    const char*, const char*) {
    if (action == SQLITE_READ && table && std::string(table) == "bills" &&
        sqlite3_get_autocommit(static_cast<sqlite3*>(db)))
        return SQLITE_DENY;
    return SQLITE_OK;
}

}  // namespace svtest
