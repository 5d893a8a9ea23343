// A fresh database with helpers to put customers, bills and ledger rows in it, for the customer,
// loyalty and coupon tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "api/registry.h"
#include "common/stamps.h"
#include "data/open.h"
#include "test_support.h"

namespace svtest {

// Gives each test its own core with a newly made database and a fixed clock. SetUp builds the
// schema and takes the save request that leaves behind before the test starts. The add helpers
// write with plain SQL, so a test can set up states without passing the checks of the operations,
// while call() goes through the registered operations as JSON text. Both work on the same core, so
// rows put in by a helper are what an operation then reads.
class CustomerDb : public ::testing::Test {
  protected:
    // 2024-06-10 06:13:20 UTC, 11:43:20 in Kolkata.
    static constexpr std::int64_t kNow = 1718000000;
    static constexpr std::int64_t kDay = 86400;

    void SetUp() override {
        sv::createDatabase(core, false);
        core.takeSaveRequest();
        setNow(kNow);
    }

    sv::Database& db() { return core.db(); }
    void setNow(std::int64_t t) { core.ports().clock = std::make_shared<sv::FixedClock>(t); }
    // The clock is read on each call, so use setNow first. Fractions of a day count down to whole
    // seconds: with kNow, 0.5 is 43200 seconds and gives 2024-06-09 18:13:20.
    std::string stampAgo(double days) {
        return sv::utcStamp(core.ports().clock->nowUtcSeconds() -
                            static_cast<std::int64_t>(days * kDay));
    }

    // Keys of extra are column names, each set by its own UPDATE. Setting loyalty_points this way
    // adds no ledger row; pair it with addLedger where the two must agree.
    std::int64_t addCustomer(const std::string& name, const std::string& phone,
                             sv::json extra = sv::json::object()) {
        db().execute("INSERT INTO customers (name, phone) VALUES (?, ?)",
                     sv::json::array({name, phone}));
        const std::int64_t id = db().lastInsertRowid();
        for (auto it = extra.begin(); it != extra.end(); ++it)
            // Test columns are literals of the test itself.
            db().execute("UPDATE customers SET " + it.key() + " = ? WHERE id = ?",
                         sv::json::array({it.value(), id}));
        return id;
    }

    std::int64_t addBill(sv::json customerId, double net, const std::string& createdAt,
                         const std::string& status = "COMPLETED", const std::string& name = "") {
        db().execute(
            "INSERT INTO bills (bill_number, customer_id, customer_name, net_amount, status, "
            "created_at) VALUES ('BILL-' || (SELECT COUNT(*) + 1 FROM bills), ?, ?, ?, ?, ?)",
            sv::json::array({customerId, name, net, status, createdAt}));
        return db().lastInsertRowid();
    }

    // An empty createdAt becomes NULL and falls back to CURRENT_TIMESTAMP, the machine's real time
    // and not the fixed clock, so pass a stamp wherever dates matter. The customer's
    // loyalty_points stay as they were.
    void addLedger(std::int64_t customerId, sv::json billId, const std::string& type, double points,
                   const std::string& createdAt = "") {
        db().execute(
            "INSERT INTO reward_transactions (customer_id, bill_id, type, points, note, "
            "created_at) VALUES (?, ?, ?, ?, 'test', COALESCE(NULLIF(?, ''), CURRENT_TIMESTAMP))",
            sv::json::array({customerId, billId, type, points, createdAt}));
    }

    sv::json customer(std::int64_t id) {
        return db().queryOne("SELECT * FROM customers WHERE id = ?", sv::json::array({id}));
    }
    std::int64_t count(const std::string& table) {
        return db().queryOne("SELECT COUNT(*) AS n FROM " + table)["n"];
    }
    sv::json call(const std::string& name, const sv::json& args) {
        return sv::json::parse(sv::operations().call(core, name, args.dump()));
    }

    Core core;
};

}  // namespace svtest
