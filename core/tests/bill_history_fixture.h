// Bills written straight into a fresh database at chosen stamps, states and statuses, for the
// sales queries and the GST returns.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "sales_fixture.h"

namespace svtest {

class BillHistoryDb : public SalesDb {
  protected:
    // 2024-06-10 00:00:00 UTC, 05:30 in Kolkata.
    static constexpr std::int64_t kJune10Utc = 1717977600;
    static constexpr std::int64_t kIstOffset = 19800;

    struct Item {
        std::int64_t product;
        double quantity;
        double total;  // taxable value of the line
        double gstRate;
        double gst;
    };

    std::int64_t addGstProduct(const std::string& name, const std::string& hsn,
                               const std::string& uom = "PC", double cost = 10) {
        db().execute(
            "INSERT INTO products (name, hsn_code, uom, purchase_price, selling_price) VALUES (?, "
            "?, ?, ?, 100)",
            sv::json::array({name, hsn, uom, cost}));
        return db().lastInsertRowid();
    }

    // One bill at UTC `stamp` with its items; net is the items' taxable value and GST.
    // `fields` sets any other bills column (test literals only).
    std::int64_t putBill(const std::string& stamp, const std::vector<Item>& items,
                         sv::json fields = sv::json::object()) {
        double taxable = 0, gst = 0;
        for (const Item& i : items) {
            taxable += i.total;
            gst += i.gst;
        }
        db().execute(
            "INSERT INTO bills (bill_number, gross_amount, gst_amount, net_amount, created_at) "
            "VALUES ('BILL-' || printf('%05d', (SELECT COALESCE(MAX(id), 0) + 1 FROM bills)), "
            "?, ?, ?, ?)",
            sv::json::array({taxable, gst, taxable + gst, stamp}));
        const std::int64_t id = db().lastInsertRowid();
        for (auto it = fields.begin(); it != fields.end(); ++it)
            db().execute("UPDATE bills SET " + it.key() + " = ? WHERE id = ?",
                         sv::json::array({it.value(), id}));
        for (const Item& i : items)
            db().execute(
                "INSERT INTO bill_items (bill_id, product_id, product_name, quantity, gst_rate, "
                "gst_amount, total) VALUES (?, ?, (SELECT COALESCE(MAX(name), 'gone') FROM "
                "products WHERE id = ?), ?, ?, ?, ?)",
                sv::json::array({id, i.product, i.product, i.quantity, i.gstRate, i.gst, i.total}));
        return id;
    }

    // A table answer ({"columns", "rows"}) as one object per row.
    static sv::json records(const sv::json& table) {
        sv::json out = sv::json::array();
        for (const auto& row : table["rows"]) {
            sv::json record = sv::json::object();
            for (std::size_t c = 0; c < row.size(); ++c)
                record[table["columns"][c].get<std::string>()] = row[c];
            out.push_back(record);
        }
        return out;
    }
    static std::string utc(std::int64_t unixSeconds) { return sv::utcStamp(unixSeconds); }
    // A local (Kolkata) wall-clock time "YYYY-MM-DD HH:MM:SS" as the stored UTC stamp.
    std::string fromLocal(const std::string& local) {
        return db()
            .queryOne("SELECT datetime(?, 'utc') AS s", sv::json::array({local}))["s"]
            .get<std::string>();
    }

    sv::json ok(const std::string& op, const sv::json& args) {
        const sv::json e = call(op, args);
        EXPECT_TRUE(e["ok"].get<bool>()) << op << ": " << e.dump();
        return e.value("result", sv::json());
    }
    std::string refusal(const std::string& op, const sv::json& args) {
        const sv::json e = call(op, args);
        EXPECT_FALSE(e["ok"].get<bool>()) << op << " was not refused: " << e.dump();
        return e.value("error", std::string());
    }

    // One column of every row, in order.
    static sv::json column(const sv::json& rows, const char* key) {
        sv::json out = sv::json::array();
        for (const auto& r : rows) out.push_back(r[key]);
        return out;
    }
};

}  // namespace svtest
