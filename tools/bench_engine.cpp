// SQLite alone, the same source built natively and to WebAssembly: how much slower the engine runs
// the statements of a sale, with none of the core's own code or the boundary around them. Each
// transaction is what createBill asks of SQLite on S3: a bill, five lines that look up their
// product and take its stock (the tables' triggers fire as in the till), and the customer's spend
// and visits read from their indexes. Prepared once, as the core's statement cache keeps them.
//   native:      storvane-bench-engine IMAGE RUNS WARMUP   (prints one JSON line)
//   WebAssembly: bench_engine_run(image, length, runs, warmUp) answers the same line
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Steady clock, so its zero point is arbitrary: only the difference of two readings means
// anything.
double nowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Owns one prepared statement for its whole life. run() leaves it reset, so the same object can be
// bound and run again, and it must be destroyed before its connection is closed.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // A failed prepare leaves st_ null, so throwing here, where the destructor will not run,
        // leaks no statement.
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(st_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1. Bindings outlive run(), so a value holds until it is bound again.
    // The argument's type picks the overload, and so the type SQLite stores.
    Statement& bind(int i, sqlite3_int64 v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    Statement& bind(int i, double v) {
        sqlite3_bind_double(st_, i, v);
        return *this;
    }
    Statement& bind(int i, const std::string& v) {
        // SQLite takes its own copy: the binding stays after run(), while the bill number passed
        // in is a temporary that is gone by then.
        sqlite3_bind_text(st_, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // Steps to the end; the first row's first column is kept as a number.
    void run() {
        // Cleared first, so a query with no rows yields 0 and not the previous run's value.
        first_ = 0;
        bool any = false;
        int rc;
        while ((rc = sqlite3_step(st_)) == SQLITE_ROW) {
            if (!any) first_ = sqlite3_column_double(st_, 0);
            any = true;
        }
        // Reset before the error check, so the statement can be bound again even after a failure;
        // SQLite refuses to bind one that is still stepping.
        sqlite3_reset(st_);
        if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    }
    double first() const { return first_; }

  private:
    sqlite3* db_;
    sqlite3_stmt* st_ = nullptr;
    double first_ = 0;
};

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

std::string runBench(const std::uint8_t* image, std::size_t length, int runs, int warmUp) {
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    // Must come from SQLite's allocator: the flags below hand the buffer to SQLite, which frees it
    // on close and reallocates it when inserts outgrow the image.
    auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(length));
    if (!copy) throw std::runtime_error("out of memory");
    std::memcpy(copy, image, length);
    const auto size = static_cast<sqlite3_int64>(length);
    if (sqlite3_deserialize(db, "main", copy, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE) !=
        SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    // As the core keeps its database: the journal in memory.
    exec(db, "PRAGMA journal_mode = MEMORY");
    double checksum = 0;
    std::vector<double> times;
    {
        // The statements live in this inner block so that they are finalized before sqlite3_close,
        // which refuses to close a connection that still has some.
        Statement begin(db, "BEGIN IMMEDIATE");
        Statement commit(db, "COMMIT");
        Statement bill(
            db,
            "INSERT INTO bills (bill_number, customer_id, customer_name, net_amount, "
            "gross_amount, payment_mode, cash_received, created_at) VALUES (?, ?, 'Bench', "
            "?, ?, 'CASH', ?, datetime('now', 'localtime'))");
        // The price must stay the first column, the only one run() keeps.
        Statement product(db,
                          "SELECT selling_price, stock_quantity, name, gst_rate, purchase_price "
                          "FROM products WHERE id = ?");
        Statement line(
            db,
            "INSERT INTO bill_items (bill_id, product_id, product_name, quantity, mrp, "
            "selling_price, gst_rate, total) VALUES (?, ?, 'Bench item', 1, ?, ?, 5, ?)");
        Statement stock(db,
                        "UPDATE products SET stock_quantity = stock_quantity - 1, updated_at = "
                        "datetime('now', 'localtime') WHERE id = ?");
        // INDEXED BY makes the prepare fail if the index is absent, so another query plan can't be
        // timed unnoticed. COALESCE covers a customer with no matching bills.
        Statement spend(db,
                        "SELECT COALESCE(SUM(net_amount), 0) FROM bills INDEXED BY "
                        "idx_bills_customer_spend WHERE customer_id = ? AND status != 'VOID' AND "
                        "customer_id IS NOT NULL");
        Statement visits(db, "SELECT COUNT(*) FROM bills WHERE customer_id = ?");
        const sqlite3_int64 products[] = {101, 2345, 7777, 12000, 19999};
        for (int i = 0; i < warmUp + runs; ++i) {
            // Warm-up bills go to another customer, so however many there are, the first timed
            // pass finds 4242's bills as the image holds them.
            const sqlite3_int64 customer = i < warmUp ? 4243 : 4242;
            const double t0 = nowMs();
            begin.run();
            bill.bind(1, "ENGINE-" + std::to_string(i))
                .bind(2, customer)
                .bind(3, 500.0)
                .bind(4, 520.0)
                .bind(5, 1000.0)
                .run();
            // Read before the lines go in, as each of those inserts replaces the last rowid.
            const sqlite3_int64 billId = sqlite3_last_insert_rowid(db);
            for (const auto id : products) {
                product.bind(1, id).run();
                const double price = product.first();
                line.bind(1, billId).bind(2, id).bind(3, price).bind(4, price).bind(5, price).run();
                stock.bind(1, id).run();
            }
            spend.bind(1, customer).run();
            visits.bind(1, customer).run();
            commit.run();
            const double ms = nowMs() - t0;
            // Added after the clock has stopped, warm-up passes included, so two builds agree only
            // when given the same image and counts.
            checksum += spend.first() + visits.first();
            if (i >= warmUp) times.push_back(ms);
        }
    }
    sqlite3_close(db);
    std::sort(times.begin(), times.end());
    char out[256];
    // The median is the element at size / 2: index 7 of 15 times, or index 2 of 4, the upper of
    // the middle pair. With no timed runs both figures are 0.
    std::snprintf(out, sizeof out, R"({"sale":{"ms":%.6f,"min":%.6f},"runs":%d,"checksum":%.2f})",
                  times.empty() ? 0.0 : times[times.size() / 2], times.empty() ? 0.0 : times[0],
                  runs, checksum);
    return out;
}

}  // namespace

#ifdef __EMSCRIPTEN__
extern "C" const char* bench_engine_run(const std::uint8_t* image, int length, int runs,
                                        int warmUp) {
    // Static, so the returned pointer outlives the call; the next call overwrites the text.
    static std::string answer;
    try {
        answer = runBench(image, static_cast<std::size_t>(length), runs, warmUp);
    } catch (const std::exception& e) {
        answer = std::string(R"({"error":")") + e.what() + "\"}";
    }
    return answer.c_str();
}
#else
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s IMAGE RUNS WARMUP\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    // Stream buffer iterators take every byte, whitespace included. A file that can't be opened
    // gives an empty vector, caught below.
    const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    if (image.empty()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    try {
        std::puts(
            runBench(image.data(), image.size(), std::atoi(argv[2]), std::atoi(argv[3])).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
#endif
