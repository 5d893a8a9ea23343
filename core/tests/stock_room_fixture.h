// A fresh database for the stock room's tests: products, suppliers and bills put in directly, the
// operations called through the registry as the interface calls them.
#pragma once

#include <string>

#include "sales_fixture.h"

namespace svtest {

class StockRoomDb : public SalesDb {
  protected:
    // The result of an operation that must succeed.
    sv::json ok(const std::string& op, const sv::json& args) {
        const sv::json e = call(op, args);
        EXPECT_TRUE(e["ok"].get<bool>()) << op << ": " << e.dump();
        return e.value("result", sv::json());
    }
    // The message of an operation that must be refused.
    std::string refusal(const std::string& op, const sv::json& args) {
        const sv::json e = call(op, args);
        if (e["ok"].get<bool>()) return "(accepted)";
        return e.value("error", "");
    }

    sv::json rows(const std::string& table) {
        return db().query("SELECT * FROM " + table + " ORDER BY rowid");
    }
    // Every row of the tables the stock room writes, to show that a refusal changed nothing.
    sv::json stockRoomRows() {
        sv::json out = sv::json::object();
        for (const char* t :
             {"products", "stock_adjustments", "suppliers", "purchase_orders", "po_items"})
            out[t] = rows(t);
        return out;
    }
    sv::json product(std::int64_t id) {
        return db().queryOne("SELECT * FROM products WHERE id = ?", sv::json::array({id}));
    }
    // A trigger that refuses one kind of write, for a failure part-way through a transaction.
    void refuse(const std::string& name, const std::string& event, const std::string& when) {
        db().execute("CREATE TRIGGER " + name + " BEFORE " + event + " WHEN " + when +
                     " BEGIN SELECT RAISE(ABORT, 'disk refused the write'); END");
    }

    std::int64_t addSupplierRow(const std::string& name, const std::string& phone,
                                int isActive = 1) {
        db().execute("INSERT INTO suppliers (name, phone, is_active) VALUES (?, ?, ?)",
                     sv::json::array({name, phone, isActive}));
        return db().lastInsertRowid();
    }
};

}  // namespace svtest
