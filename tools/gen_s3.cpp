// Generates S3, the busy-shop database the benchmarks share: 20,000 products, 10,000 customers,
// 165,000 bills with 500,000 lines over three years. Seeded, so every run writes the same rows.
//
//   storvane-gen-s3 OUT.sqlite [--seed N]
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "access/pin_verifier.h"
#include "common/core.h"
#include "common/money.h"
#include "common/stamps.h"
#include "data/open.h"

namespace {

using sv::round2;
using sv::utcStamp;

// Builds a shop's history in order of dependency: products, salesmen and customers, then bills
// with their lines and reward points, and last the customer totals, worked out in SQL from those
// bills. Products also stay in memory, so a bill line is priced without reading its row back.
// Bills refer to other rows by insertion position, counted from 1, so the ids must follow that
// order. One seeded stream feeds the draws made here, and reordering them changes the rows.
// Everything sits in one transaction, and the output file is opened only after it commits.
constexpr int kProducts = 20000;
constexpr int kCustomers = 10000;
constexpr int kBills = 165000;
// Must not be smaller than kBills, as each bill needs at least one line.
constexpr int kLines = 500000;
// Salesman i is named from kFirst[i] and kLast[i], so this can be 9 at most while kLast has ten
// entries.
constexpr int kSalesmen = 8;
// Bills run over the three years before this moment (UTC).
constexpr std::int64_t kEnd = 1796083200;  // 2026-12-01 00:00:00
// 1095 days. With a leap day inside the span, the first day is 2023-12-02.
constexpr std::int64_t kSpan = 3LL * 365 * 86400;

// The draws from this table and the ones after it use literal sizes (8, 5, 16, 10 and 3), so a
// change in a table's length needs the matching below() call changed as well.
const char* kCategories[] = {"Grocery", "Electronics", "Fashion",   "Home",
                             "Toys",    "Sports",      "Medicines", "Stationery"};
const double kGstRates[] = {0, 5, 12, 18, 28};
const char* kFirst[] = {"Aarav",   "Vivaan",  "Aditya", "Diya",  "Ananya", "Ishaan",
                        "Kavya",   "Meera",   "Rohan",  "Sneha", "Arjun",  "Priya",
                        "Karthik", "Lakshmi", "Nikhil", "Pooja"};
const char* kLast[] = {"Sharma", "Iyer", "Reddy", "Nair",  "Patel",
                       "Gowda",  "Rao",  "Menon", "Singh", "Das"};
const char* kModes[] = {"CASH", "UPI", "CARD"};

// Owns one prepared INSERT for its lifetime. The setters bind by SQLite's 1-based parameter number
// and return the object, so a row reads as one chain ending in run(). It must not be copied, as
// both copies would finalise the same statement.
class Inserter {
  public:
    Inserter(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) fail();
    }
    ~Inserter() { sqlite3_finalize(stmt_); }
    Inserter& text(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text, so callers may pass temporaries that are
        // gone before run().
        sqlite3_bind_text(stmt_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Inserter& num(int i, double v) {
        sqlite3_bind_double(stmt_, i, v);
        return *this;
    }
    Inserter& integer(int i, std::int64_t v) {
        sqlite3_bind_int64(stmt_, i, v);
        return *this;
    }
    Inserter& null(int i) {
        sqlite3_bind_null(stmt_, i);
        return *this;
    }
    // Stores the row and makes the statement ready for the next one. The reset has to come first,
    // as SQLite refuses to bind to a statement that is still being stepped. Clearing the bindings
    // turns them all to NULL, so no value leaks from one row into the next.
    void run() {
        if (sqlite3_step(stmt_) != SQLITE_DONE) fail();
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }

  private:
    // Ends the whole program, so callers need no error path. The transaction is still open then
    // and no output has been written.
    [[noreturn]] void fail() {
        std::cerr << "storvane-gen-s3: " << sqlite3_errmsg(db_) << '\n';
        std::exit(1);
    }
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Pads n to nine digits after 890 and appends the check digit, with weights 1 and 3 in turn. For n
// = 1 the body is 890000000001 and the sum 8 + 27 + 3 = 38, so the digit is 2. The outer % 10
// turns a 10 into 0 when the sum is a multiple of ten. n must not exceed nine digits, or the body
// outgrows the twelve that are summed.
std::string ean13(std::int64_t n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "890%09lld", static_cast<long long>(n));
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (digits[i] - '0') * (i % 2 ? 3 : 1);
    return std::string(digits) + static_cast<char>('0' + (10 - sum % 10) % 10);
}

}  // namespace

int main(int argc, char** argv) {
    // An output path that looks like an option ("--help") is a request for help, not a file.
    if (argc < 2 || argv[1][0] == '-') {
        std::cerr << "usage: storvane-gen-s3 OUT.sqlite [--seed N]\n";
        return 2;
    }
    std::uint64_t seed = 3;
    for (int i = 2; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);

    sv::Ports ports = sv::defaultPorts();
    ports.log = std::make_shared<sv::MemoryLog>();
    sv::SplitMixRandom rnd(seed);
    sv::Core core(ports);
    // Fixed benchmark users; nobody signs in to this database.
    core.setInitialPins(sv::makeInitialPins(*ports.crypto, "1111", "2222", "3333"));
    sv::createDatabase(core, false);
    sqlite3* db = core.db().handle();
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);

    // A value from a up to but not including b, in a million equal steps: uniform(20, 4500) with a
    // remainder of 500000 gives 2260.
    auto uniform = [&](double a, double b) { return a + (b - a) * (rnd.next() % 1000000) / 1e6; };

    struct Product {
        std::string name;
        double price, cost, mrp, gst;
    };
    std::vector<Product> products;
    {
        Inserter ins(db,
                     "INSERT INTO products (barcode, barcode_format, name, short_name, category, "
                     "purchase_price, mrp, selling_price, stock_quantity, reorder_point, hsn_code, "
                     "gst_rate, brand, created_at, updated_at) "
                     "VALUES (?, 'EAN-13', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        for (int i = 1; i <= kProducts; ++i) {
            const char* cat = kCategories[rnd.below(8)];
            const double price = std::round(uniform(20, 4500));
            // Braces evaluate their items from left to right, so the draws come in a fixed order:
            // cost, MRP, GST rate. A price of 100 gets a cost of 50 to 80 and an MRP of 105 to
            // 125, so cost < price < MRP holds.
            Product p{std::string(cat) + " Item " + std::to_string(i), price,
                      std::round(price * uniform(0.5, 0.8)),
                      std::round(price * uniform(1.05, 1.25)), kGstRates[rnd.below(5)]};
            // Up to 59 days before the first day of the span, so that no product is newer than a
            // bill that sells it.
            const std::string created =
                utcStamp(kEnd - kSpan - 86400 * static_cast<std::int64_t>(rnd.below(60)));
            // Several arguments in this chain draw from rnd. Since C++17 each call in a chain is
            // complete before the next one's arguments are evaluated, which fixes the order of the
            // draws.
            ins.text(1, ean13(i))
                .text(2, p.name)
                .text(3, p.name.substr(0, 18))
                .text(4, cat)
                .num(5, p.cost)
                .num(6, p.mrp)
                .num(7, p.price)
                .integer(8, static_cast<std::int64_t>(rnd.below(400)) - 5)
                .integer(9, 5 + static_cast<std::int64_t>(rnd.below(16)))
                .text(10, std::to_string(1000 + rnd.below(9000)))
                .num(11, p.gst)
                .text(12, "Brand " + std::to_string(rnd.below(200)))
                .text(13, created)
                .text(14, created)
                .run();
            // Product i lands at index i - 1, which the bill loop relies on. The move is possible
            // only now because the row above still needed the name.
            products.push_back(std::move(p));
        }
    }
    {
        Inserter ins(db,
                     "INSERT INTO salesmen (name, phone, default_commission_pct) VALUES (?, ?, ?)");
        for (int i = 1; i <= kSalesmen; ++i)
            ins.text(1, std::string(kFirst[i]) + " " + kLast[i])
                .text(2, "98450" + std::to_string(10000 + i))
                .num(3, 1 + i % 3)
                .run();
    }
    {
        Inserter ins(db,
                     "INSERT INTO customers (name, phone, city, created_at, updated_at) "
                     "VALUES (?, ?, 'Bengaluru', ?, ?)");
        for (int i = 1; i <= kCustomers; ++i) {
            const std::string name =
                std::string(kFirst[rnd.below(16)]) + " " + kLast[rnd.below(10)];
            const std::string created =
                utcStamp(kEnd - kSpan - 86400 * static_cast<std::int64_t>(rnd.below(30)));
            // The multiplier gives every customer a different ten-digit phone number, the last
            // being 9079190000.
            ins.text(1, name)
                .text(2, std::to_string(9000000000LL + i * 7919LL))
                .text(3, created)
                .text(4, created)
                .run();
        }
    }

    // These three statements serve the whole bill loop. They are declared after core and so are
    // finalised before it is destroyed.
    Inserter bill(
        db,
        "INSERT INTO bills (bill_number, salesman_id, salesman_name, commission_pct, "
        "gross_amount, total_discount, gst_amount, net_amount, payment_mode, cash_received, "
        "change_amount, customer_id, customer_name, points_earned, status, voided_at, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Inserter line(db,
                  "INSERT INTO bill_items (bill_id, product_id, product_name, quantity, mrp, "
                  "selling_price, purchase_price, discount, gst_rate, gst_amount, total) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Inserter earn(db,
                  "INSERT INTO reward_transactions (customer_id, bill_id, type, points, note, "
                  "created_at) VALUES (?, ?, 'EARN', ?, ?, ?)");

    int linesLeft = kLines;
    for (int b = 1; b <= kBills; ++b) {
        // Lines per bill average 500,000 / 165,000 and the totals land exactly.
        const int billsLeft = kBills - b + 1;
        // The last bill takes whatever lines remain, however many, which makes the total exactly
        // kLines.
        int count = billsLeft == 1 ? linesLeft : 1 + static_cast<int>(rnd.below(5));
        // Keeps one line back for each later bill. With 12 lines and 10 bills left, a draw of 5
        // would leave 7 for 9 bills, so the count drops to 3.
        if (linesLeft - count < billsLeft - 1) count = linesLeft - (billsLeft - 1);
        if (count < 1) count = 1;
        linesLeft -= count;

        // Busier towards the end, within shop hours 09:00 to 21:00 India time.
        const double f = std::sqrt(static_cast<double>(b) / kBills);
        const std::int64_t day =
            kEnd - kSpan + static_cast<std::int64_t>(f * (kSpan / 86400 - 1)) * 86400;
        // 03:30 UTC is 09:00 in India. The latest bill is at 15:29:59 UTC, so the UTC date and the
        // Indian date agree.
        const std::int64_t t =
            day + 3 * 3600 + 30 * 60 + static_cast<std::int64_t>(rnd.below(12 * 3600));

        double gross = 0, discount = 0, gst = 0, net = 0;
        for (int l = 0; l < count; ++l) {
            const int pid = 1 + static_cast<int>(rnd.below(kProducts));
            const Product& p = products[pid - 1];
            const int qty = 1 + static_cast<int>(rnd.below(3));
            const double disc = rnd.below(10) == 0 ? std::round(p.price * 0.1) : 0;
            // GST is added on top of the selling price. With MRP 120, price 100, discount 10,
            // quantity 2 and 18% GST, the line adds 240 to gross, 60 to discount, 180 to net and
            // 32.40 to gst. Gross minus discount equals net for every line.
            const double lineNet = (p.price - disc) * qty;
            const double lineGst = round2(lineNet * p.gst / 100.0);
            gross += p.mrp * qty;
            discount += (p.mrp - p.price + disc) * qty;
            gst += lineGst;
            net += lineNet;
            // Lines are stored before their bill, whose totals are known only after this loop. The
            // counter b stands in as bill_id, so it must match the id the bill row gets.
            line.integer(1, b)
                .integer(2, pid)
                .text(3, p.name)
                .integer(4, qty)
                .num(5, p.mrp)
                .num(6, p.price)
                .num(7, p.cost)
                .num(8, disc)
                .num(9, p.gst)
                .num(10, lineGst)
                .num(11, lineNet + lineGst)
                .run();
        }
        const double payable = round2(net + gst);
        const int salesman = 1 + static_cast<int>(rnd.below(kSalesmen));
        const bool withCustomer = rnd.below(10) < 6;
        // Drawn even when the bill has no customer, so both cases use up the same number of draws.
        const int customer = 1 + static_cast<int>(rnd.below(kCustomers));
        const bool isVoid = rnd.below(100) == 0;
        const int mode = static_cast<int>(rnd.below(3));
        // Cash is rounded up to the next hundred: 212.40 is paid with 300 and gets 87.60 back.
        // Other modes pay the exact amount, with no change.
        const double cash = mode == 0 ? std::ceil(payable / 100.0) * 100.0 : payable;
        // One point per full 100 paid, so 212.40 earns 2 and a bill under 100 earns none.
        const std::int64_t points = withCustomer ? static_cast<std::int64_t>(payable / 100) : 0;
        char number[16];
        // The padding is a minimum width. Numbers from 100000 on have six digits, so as text
        // BILL-100000 sorts before BILL-99999.
        std::snprintf(number, sizeof number, "BILL-%05d", b);
        bill.text(1, number)
            .integer(2, salesman)
            .text(3, std::string(kFirst[salesman]) + " " + kLast[salesman])
            .num(4, 1 + salesman % 3)
            .num(5, round2(gross))
            .num(6, round2(discount))
            .num(7, round2(gst))
            .num(8, payable)
            .text(9, kModes[mode])
            .num(10, cash)
            .num(11, round2(cash - payable));
        if (withCustomer)
            bill.integer(12, customer).text(13, "Customer " + std::to_string(customer));
        else
            bill.null(12).text(13, "");
        // A void bill keeps its points figure here, but the condition below gives it no EARN row,
        // so the points never reach the customer's balance.
        bill.integer(14, points).text(15, isVoid ? "VOID" : "COMPLETED");
        if (isVoid)
            bill.text(16, utcStamp(t + 120));
        else
            bill.null(16);
        bill.text(17, utcStamp(t)).run();
        if (withCustomer && points > 0 && !isVoid)
            earn.integer(1, customer)
                .integer(2, b)
                .integer(3, points)
                .text(4, "Purchase " + std::string(number))
                .text(5, utcStamp(t))
                .run();
    }

    // Customer figures follow from their bills.
    sqlite3_exec(
        db,
        "UPDATE customers SET "
        "total_spent = COALESCE((SELECT SUM(net_amount) FROM bills b WHERE b.customer_id = "
        "customers.id AND b.status = 'COMPLETED'), 0), "
        "visit_count = (SELECT COUNT(*) FROM bills b WHERE b.customer_id = customers.id AND "
        "b.status = 'COMPLETED'), "
        "last_visit = (SELECT MAX(created_at) FROM bills b WHERE b.customer_id = customers.id), "
        "loyalty_points = COALESCE((SELECT SUM(points) FROM reward_transactions r WHERE "
        "r.customer_id = customers.id), 0)",
        nullptr, nullptr, nullptr);
    // A separate statement, because within one UPDATE the right-hand sides see the old column
    // values and would copy the figures from before the update above. last_visit counts void bills
    // too, while the amounts and visits count completed ones only.
    sqlite3_exec(db,
                 "UPDATE customers SET last_purchase_date = last_visit, total_spend = total_spent",
                 nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::cerr << "storvane-gen-s3: " << sqlite3_errmsg(db) << '\n';
        return 1;
    }

    const sv::Bytes image = core.db().exportImage();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    if (!out) {
        std::cerr << "storvane-gen-s3: cannot write " << argv[1] << '\n';
        return 1;
    }
    std::cout << "S3 written to " << argv[1] << ": " << image.size() << " bytes, " << kProducts
              << " products, " << kCustomers << " customers, " << kBills << " bills, " << kLines
              << " lines\n";
    return 0;
}
