// The pages each commit writes: replayed on the image they started from, they rebuild the live
// database byte for byte, and a batch holds exactly the pages that changed.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "api/c_api.h"
#include "data/page_batch.h"
#include "sales_fixture.h"

namespace {

using sv::json;

// Applies a batch to a file image as the host does: pages written, then the size set.
void apply(sv::Bytes& file, const sv::Bytes& batchBytes) {
    const sv::PageBatch batch = sv::parsePageBatch(batchBytes.data(), batchBytes.size());
    // The resize comes before the copies so that pages added at the end have room, and a smaller
    // dbPages cuts the tail off. With 3 pages of 4096 bytes the file becomes 12288 bytes.
    file.resize(std::size_t{batch.dbPages} * batch.pageSize);
    // Page numbers start at 1, so page 2 of 4096 bytes lands at offset 4096. The widening to
    // size_t keeps the product from wrapping at 32 bits on a 64-bit build.
    for (const auto& p : batch.pages)
        std::memcpy(file.data() + std::size_t{p.pgno - 1} * batch.pageSize, p.data, batch.pageSize);
}

// Page numbers whose bytes differ between two images of the same page size, or that are new.
std::set<std::uint32_t> differingPages(const sv::Bytes& before, const sv::Bytes& after,
                                       std::uint32_t pageSize) {
    std::set<std::uint32_t> out;
    // Only the later image is walked, so pages cut off by a shrink are not reported. The length
    // test comes first: if before has 2 pages and after has 3, page 3 counts as new without memcmp
    // reading past the end of before.
    for (std::size_t off = 0; off < after.size(); off += pageSize)
        if (off + pageSize > before.size() ||
            std::memcmp(before.data() + off, after.data() + off, pageSize) != 0)
            out.insert(static_cast<std::uint32_t>(off / pageSize + 1));
    return out;
}

std::set<std::uint32_t> pagesOf(const sv::Bytes& batchBytes) {
    std::set<std::uint32_t> out;
    // The loop keeps the whole temporary batch alive, because pages is a data member reached
    // directly from it.
    for (const auto& p : sv::parsePageBatch(batchBytes.data(), batchBytes.size()).pages)
        out.insert(p.pgno);
    return out;
}

// Keeps two images in step with the live database: replica changes only through applied batches,
// while previous is a plain copy of the last live image and serves to work out which pages should
// have been sent.
class PageLog : public svtest::SalesDb {
  protected:
    void SetUp() override {
        SalesDb::SetUp();
        // The base image below already holds what the open wrote.
        if (!db().takePages().empty()) sequence = 1;
        // Exported after the pending pages were taken, so the next batch starts exactly from this
        // image. If that take returned a batch, it used up number 1 and the next one must be 2.
        base = db().exportImage();
        replica = base;
        previous = base;
    }

    // Takes the pending batch and checks it against the live image; returns whether it had pages.
    void takeAndCheck() {
        // No write may come between the take and the export, or the batch and the live image would
        // describe different states.
        const sv::Bytes batch = db().takePages();
        const sv::Bytes live = db().exportImage();
        if (batch.empty()) {
            EXPECT_EQ(live, previous) << "nothing taken, yet the database changed";
            return;
        }
        const sv::PageBatch parsed = sv::parsePageBatch(batch.data(), batch.size());
        // Numbers rise by one per batch with no gaps. An empty take returns earlier and uses up no
        // number.
        EXPECT_EQ(parsed.sequence, ++sequence);
        EXPECT_EQ(std::size_t{parsed.dbPages} * parsed.pageSize, live.size());
        // The sets must match both ways: a changed page left out fails, and so does an unchanged
        // page sent along. This needs previous to still hold the image from before the batch.
        EXPECT_EQ(pagesOf(batch), differingPages(previous, live, parsed.pageSize));
        apply(replica, batch);
        // A failed assertion here leaves only this helper, not the test that called it, and then
        // previous and batches stay as they were.
        ASSERT_EQ(replica.size(), live.size());
        ASSERT_TRUE(replica == live)
            << "replica differs from the live image after batch " << parsed.sequence;
        previous = live;
        ++batches;
    }

    sv::Bytes base, replica, previous;
    std::uint64_t sequence = 0;
    // Counts only batches that held pages and passed the replica checks; tests compare it to see
    // whether a take produced anything.
    int batches = 0;
};

TEST_F(PageLog, ReplayedBatchesRebuildTheLiveDatabaseAfterALongRandomRun) {
    std::mt19937 rng(20261216);
    // Gives 0 to n - 1. n must be above zero, so callers check that a list has entries before
    // picking from it.
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    std::vector<std::int64_t> products, customers, bills;
    // These seeds keep products from ever being empty, which the sale branch below relies on when
    // it picks one.
    for (int i = 0; i < 5; ++i) products.push_back(addProduct("Seed " + std::to_string(i), 500));
    takeAndCheck();

    for (int step = 0; step < 600; ++step) {
        // Draws 4 to 9 fall to the default, so about six steps in ten are sales.
        switch (pick(10)) {
            case 0: {
                const json e = call(
                    "addProduct", json::array({{{"name", "Item " + std::to_string(step)},
                                                {"mrp", 50 + pick(500)},
                                                {"selling_price", 40 + pick(400)},
                                                {"purchase_price", 30},
                                                {"stock_quantity", 100 + pick(900)},
                                                {"gst_rate", 18},
                                                {"category", "Cat " + std::to_string(pick(7))}}}));
                ASSERT_TRUE(e["ok"].get<bool>()) << e.dump();
                products.push_back(e["result"].get<std::int64_t>());
                break;
            }
            case 1: {
                const json e =
                    call("createCustomer",
                         json::array({{{"name", "Customer " + std::to_string(step)},
                                       {"phone", std::to_string(9000000000LL + step)}}}));
                ASSERT_TRUE(e["ok"].get<bool>()) << e.dump();
                customers.push_back(e["result"]["id"].get<std::int64_t>());
                break;
            }
            case 2:
                if (!bills.empty()) {
                    // Voided bills stay in the list and can be drawn again, so the refusal for an
                    // already voided bill counts as a good outcome.
                    const json e =
                        call("voidBill",
                             json::array({bills[pick(int(bills.size()))], {{"reason", "Churn"}}}));
                    ASSERT_TRUE(e["ok"].get<bool>() || e["error"] == "Bill is already voided")
                        << e.dump();
                }
                break;
            case 3:
                if (pick(8) == 0) {
                    // Many rows gone, then VACUUM: the file shrinks and pages move. (The audit
                    // trail refuses deletes; lines are as plentiful.)
                    db().execute("DELETE FROM bill_items WHERE id % 2 = 0");
                    // Deleting rows normally leaves the emptied pages in an SQLite file; VACUUM
                    // rebuilds it, which lets the next batch carry a lower dbPages and makes apply
                    // shorten the replica.
                    db().execScript("VACUUM");
                }
                break;
            default: {
                json lines = json::array();
                const int n = 1 + pick(4);
                for (int k = 0; k < n; ++k)
                    lines.push_back(line(products[pick(int(products.size()))], 1 + pick(3)));
                // Until the first customer exists, every sale goes out with a null customer and an
                // empty name.
                const bool withCustomer = !customers.empty() && pick(2) == 0;
                const json customer =
                    withCustomer ? json(customers[pick(int(customers.size()))]) : json(nullptr);
                const json e = sale({{"lines", lines},
                                     {"salesmanId", 1},
                                     {"salesmanName", "Ravi"},
                                     {"paymentMode", "CASH"},
                                     {"customerId", customer},
                                     {"customerName", withCustomer ? "Buyer" : ""}});
                ASSERT_TRUE(e["ok"].get<bool>()) << e.dump();
                bills.push_back(e["result"]["id"].get<std::int64_t>());
            }
        }
        // Taking on about one step in three lets several commits pile up, so a batch often has to
        // merge pages written more than once.
        if (pick(3) == 0) takeAndCheck();
    }
    // Picks up the steps since the last take; without it the replica could lag behind the database
    // it is compared with below.
    takeAndCheck();
    // About 200 takes are expected from 600 steps, so 100 leaves room for those that find nothing
    // while still proving that the run was not mostly empty.
    EXPECT_GT(batches, 100);
    // The replica is itself a database with the same rows.
    sv::Database copy;
    copy.openImage(replica);
    EXPECT_EQ(copy.query("SELECT COUNT(*) AS n FROM bills"),
              db().query("SELECT COUNT(*) AS n FROM bills"));
    // Equal row counts would not reveal a broken tree or index, so SQLite checks the structure of
    // the replica as well.
    EXPECT_EQ(copy.query("PRAGMA integrity_check"), json::parse(R"([{"integrity_check":"ok"}])"));
}

// What does not change the database takes nothing; what does is one merged batch.
TEST_F(PageLog, TakesOnlyWhatCommitsChanged) {
    const struct {
        const char* what;
        std::function<void(sv::Database&)> run;
        bool changes;
    } cases[] = {
        {"a read", [](sv::Database& d) { d.query("SELECT * FROM products"); }, false},
        {"a rolled-back transaction",
         [](sv::Database& d) {
             // The first insert is valid and the second names a missing table, so the failure
             // comes after a row was already written inside the transaction.
             EXPECT_THROW(
                 d.runTransaction({{"INSERT INTO products (name) VALUES ('x')", json::array()},
                                   {"INSERT INTO nowhere VALUES (1)", json::array()}}),
                 sv::Error);
         },
         false},
        {"a large rolled-back transaction",
         [](sv::Database& d) {
             std::vector<sv::Step> steps;
             for (int i = 0; i < 3000; ++i)
                 steps.push_back(
                     {"INSERT INTO audit_log (user_id, action, details) VALUES ('u', 'x', ?)",
                      json::array({std::string(900, 'a' + i % 26)})});
             steps.push_back({"INSERT INTO nowhere VALUES (1)", json::array()});
             // The rows come to about 2.7 MB against a cache of 10 pages, so SQLite has to write
             // changed pages out before the transaction ends. The rollback must undo those too,
             // and none may show up in the next take.
             d.execScript("PRAGMA cache_size = 10");
             EXPECT_THROW(d.runTransaction(steps), sv::Error);
         },
         false},
        {"an update to the same value",
         [](sv::Database& d) { d.execute("UPDATE products SET name = name WHERE 0"); }, false},
        {"two inserts",
         [](sv::Database& d) {
             // Two separate statements run before a single take, and one batch is expected for
             // both.
             d.execute("INSERT INTO products (name) VALUES ('a')");
             d.execute("INSERT INTO products (name) VALUES ('b')");
         },
         true},
        {"a larger page size after VACUUM",
         [](sv::Database& d) { d.execScript("PRAGMA page_size = 8192; VACUUM;"); }, true},
    };
    // The cases share one database and run in order, each starting from what the one before left.
    // The page size change comes last, so the others run at the original size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = batches;
        c.run(db());
        takeAndCheck();
        EXPECT_EQ(batches - before, c.changes ? 1 : 0);
        EXPECT_TRUE(db().takePages().empty()) << "a second take finds nothing new";
    }
}

// The boundary hands the same batch out through its response buffer.
TEST(PageLogBoundary, TakePagesAnswersWithTheBatchOrNothing) {
    ASSERT_GT(sv_open_new(1, R"({"owner":"o","admin":"a","cashier":"c"})"), 0);
    sv_release();
    const int first = sv_take_pages();
    ASSERT_GT(first, 0);
    // The batch is parsed straight from the response buffer, so it is read and checked before
    // sv_release. The return value of the take is the length in bytes.
    const sv::PageBatch batch = sv::parsePageBatch(sv_response(), static_cast<std::size_t>(first));
    EXPECT_EQ(batch.sequence, 1u);
    // The parser refuses repeated and out-of-range numbers, so an equal count means that each page
    // from 1 to dbPages is there.
    EXPECT_EQ(batch.pages.size(), batch.dbPages) << "a new database sends every page";
    sv_release();
    EXPECT_EQ(sv_take_pages(), 0);
    sv_release();
}

// A batch damaged or inconsistent anywhere is refused with the reason.
TEST(PageBatchFormat, RefusesDamagedBatches) {
    std::vector<std::uint8_t> page(4096, 7);
    // Page size 4096, 3 pages in the database, sequence 9. Page 1 is left out, which is valid
    // since a batch need not cover the whole file.
    const sv::Bytes good = sv::encodePageBatch(4096, 3, 9, {{2, page.data()}, {3, page.data()}});
    ASSERT_NO_THROW(sv::parsePageBatch(good.data(), good.size()));
    // Each entry damages one spot and names the exact message. Setting byte 8 to 1 turns 4096 into
    // 4097, as the page size is stored with its low byte first.
    const struct {
        const char* what;
        std::function<void(sv::Bytes&)> damage;
        const char* error;
    } cases[] = {
        {"short", [](sv::Bytes& b) { b.resize(20); }, "Page batch too short"},
        {"magic", [](sv::Bytes& b) { b[0] = 'X'; }, "Not a page batch"},
        {"version", [](sv::Bytes& b) { b[4] = 2; }, "Unsupported page batch version 2"},
        {"page size", [](sv::Bytes& b) { b[8] = 1; }, "Invalid page size 4097"},
        {"truncated record", [](sv::Bytes& b) { b.pop_back(); }, "Page batch length mismatch"},
        {"flipped page byte", [](sv::Bytes& b) { b[100] ^= 1; }, "Page batch checksum mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh copy, so damage does not add up.
        sv::Bytes b = good;
        c.damage(b);
        try {
            sv::parsePageBatch(b.data(), b.size());
            ADD_FAILURE() << "accepted";
        } catch (const sv::Error& e) {
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    // With 3 pages the valid numbers are 1 to 3, so 0 and 4 test just outside both ends.
    const struct {
        std::uint32_t dbPages;
        std::vector<std::uint32_t> pgnos;
        const char* error;
    } ranges[] = {
        {3, {0}, "Page number 0 out of range"},
        {3, {4}, "Page number 4 out of range"},
        {3, {2, 2}, "Page 2 repeated"},
    };
    for (const auto& r : ranges) {
        std::vector<sv::PageRecord> recs;
        for (auto n : r.pgnos) recs.push_back({n, page.data()});
        // Encoding anew, rather than patching bytes, leaves the page numbers as the only thing
        // wrong, so the parser gets as far as checking them.
        const sv::Bytes b = sv::encodePageBatch(4096, r.dbPages, 1, recs);
        try {
            sv::parsePageBatch(b.data(), b.size());
            ADD_FAILURE() << r.error;
        } catch (const sv::Error& e) {
            EXPECT_STREQ(e.what(), r.error);
        }
    }
    // The checksum is the common IEEE CRC-32.
    const std::string check = "123456789";
    // The nine digits, without the terminating null, are the customary check input for this CRC; a
    // different polynomial, start value or final inversion would give another result.
    EXPECT_EQ(sv::crc32(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()),
              0xCBF43926u);
}

}  // namespace
