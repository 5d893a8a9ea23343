// storvane.sqlite as the host writes it: page batches from the core land in the file in one
// transaction each, damaged or mismatched batches are refused, a damaged file goes aside.
#include "db_file.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <random>

#include "access/pin_verifier.h"
#include "api/registry.h"
#include "common/core.h"
#include "data/open.h"
#include "data/page_batch.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace sv::host {
namespace {

using test::readText;
using test::TempDir;
using test::writeText;

// Names are compared exactly, letter case included, and the first match wins. An absent header
// gives nullopt, which stays distinct from a header with an empty value.
std::optional<std::string> headerOf(const SchemeResponse& r, std::string_view name) {
    for (const auto& [key, value] : r.headers)
        if (key == name) return value;
    return std::nullopt;
}

// A core as the page runs it, with its own in-memory database.
struct CoreDb {
    CoreDb() : session(sv::defaultPorts()) {
        session.setInitialPins(
            sv::makeInitialPins(*session.ports().crypto, "4821", "7305", "1946"));
        sv::createDatabase(session, true);
    }
    sv::json call(const std::string& name, const sv::json& args) {
        // Operations answer with an envelope holding "ok" and "result". A failed one is recorded
        // with its whole envelope but does not stop the test, so the caller still gets whatever
        // "result" holds.
        auto e = sv::json::parse(sv::operations().call(session, name, args.dump()));
        EXPECT_TRUE(e["ok"].get<bool>()) << name << ": " << e.dump();
        return e["result"];
    }
    std::string image() {
        const sv::Bytes b = session.db().exportImage();
        // Built from the iterator range, so zero bytes within the image are kept.
        return {b.begin(), b.end()};
    }
    // Hands over the pages changed since the previous take, as one batch. It is empty when nothing
    // changed, and what it returned is not offered again, so a batch that is dropped here has to
    // reach the file through a whole image instead.
    sv::Bytes take() { return session.db().takePages(); }
    sv::Core session;
};

// The file equals the core's image page by page. On page 1 the host's commit stamps its own
// change counter (bytes 24-27 and 92-95), which other readers of the file rely on.
void expectSameDatabase(const std::string& file, const std::string& image) {
    // The loop indexes both strings by the file's length, so the sizes must agree first. A failure
    // here leaves only this helper; the calling test goes on.
    ASSERT_EQ(file.size(), image.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
        if ((i >= 24 && i < 28) || (i >= 92 && i < 96)) continue;
        // Stops at the first difference to keep the report short. Pages count from 1: byte 5000
        // gives 5000 / 4096 + 1 = page 2.
        if (file[i] != image[i]) {
            ADD_FAILURE() << "first difference at byte " << i << " (page " << i / 4096 + 1 << ")";
            return;
        }
    }
}

std::string checkOf(const fs::path& file, const char* pragma = "PRAGMA integrity_check") {
    sqlite3* db = nullptr;
    // Read-only, so checking a missing file cannot create it. The result is not tested here: a
    // failed open makes the prepare fail too, and the error text then becomes the answer.
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    std::string out = "(no answer)";
    // Only the first column of the first row is read, and it must not be NULL because a string is
    // built straight from its pointer. The text is copied into `out` before the statement that
    // owns it is finalized.
    if (sqlite3_prepare_v2(db, pragma, -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    else
        out = sqlite3_errmsg(db);
    // The statement goes before the connection, since sqlite3_close refuses to close while one is
    // still open. Finalizing a null statement does nothing, which covers a failed prepare.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Creates a cash bill with a single line and returns the created bill, whose "id" callers use. A
// null `customer` makes a bill without one; `product` must be the id of a product in this core.
sv::json sale(CoreDb& core, std::int64_t product, double qty, sv::json customer) {
    sv::json line = {{"product_id", product},
                     {"product_name", "P"},
                     {"barcode", ""},
                     {"barcode_format", "CODE128"},
                     {"image_key", nullptr},
                     {"quantity", qty},
                     {"mrp", 120},
                     {"selling_price", 100},
                     {"purchase_price", 70},
                     {"discount", 0},
                     {"gst_rate", 18},
                     {"stock_quantity", 50}};
    return core.call("createBill", sv::json::array({{{"lines", sv::json::array({line})},
                                                     {"salesmanId", 1},
                                                     {"salesmanName", "Ravi"},
                                                     {"paymentMode", "CASH"},
                                                     {"customerId", customer}}}));
}

class HostDbFile : public ::testing::Test {
  protected:
    // The pages written while the database was created are dropped, because the image stored next
    // already holds them. File and core are then level, and the first batch a test takes holds
    // only its own changes.
    void SetUp() override {
        core.take();
        file.replaceImage(core.image());
    }
    void apply(const sv::Bytes& batch) { file.applyBatch(batch.data(), batch.size()); }
    // Turns the outcome into a number the tests can compare: the status of a DbFileError, or 200
    // when nothing was thrown. Other exceptions pass through and fail the test.
    int statusOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const DbFileError& e) {
            return e.status;
        }
        return 200;
    }

    // The order of these members matters: `path` is built from `tmp` and `file` from `path`, and
    // members are initialised in declaration order. Destruction runs backwards, so the DbFile goes
    // before its folder.
    TempDir tmp;
    fs::path path = tmp.path() / "storvane.sqlite";
    DbFile file{path};
    CoreDb core;
};

TEST_F(HostDbFile, EveryBatchOfALongRunLandsAndTheFileMatchesTheCoreDatabase) {
    // A fixed seed, so the same build draws the same steps on each run and a failure can be
    // repeated.
    std::mt19937 rng(11);
    std::vector<std::int64_t> products{1, 2}, bills;
    std::vector<sv::json> customers{nullptr};
    int applied = 0;
    for (int step = 0; step < 300; ++step) {
        // Values 4 to 7 fall to the default, so about half of the steps are sales, and each of the
        // other four cases gets about one step in eight.
        switch (rng() % 8) {
            case 0:
                products.push_back(
                    core.call("addProduct", sv::json::array({{{"name", "N" + std::to_string(step)},
                                                              {"selling_price", 90},
                                                              {"mrp", 100},
                                                              {"stock_quantity", 500}}}))
                        .get<std::int64_t>());
                break;
            case 1:
                // Adding the step number keeps the phone numbers distinct and ten digits long:
                // step 299 gives 9100000299. The LL suffix matters because the sum does not fit in
                // 32 bits.
                customers.push_back(core.call(
                    "createCustomer",
                    sv::json::array(
                        {{{"name", "C"}, {"phone", std::to_string(9100000000LL + step)}}}))["id"]);
                break;
            case 2:
                // The comma puts both calls under the one `if`. Taking the id off the list keeps a
                // bill from being voided twice.
                if (!bills.empty())
                    core.call("voidBill", sv::json::array({bills.back(), {{"reason", "Churn"}}})),
                        bills.pop_back();
                break;
            case 3:
                // Happens in about one step in eighty (1/8 times 1/10). VACUUM rebuilds the
                // database without the freed pages, so the run also contains batches after which
                // the file must get shorter.
                if (rng() % 10 == 0) {
                    // The audit trail refuses deletes; lines are as plentiful.
                    core.session.db().execute("DELETE FROM bill_items");
                    core.session.db().execScript("VACUUM");
                }
                break;
            default:
                bills.push_back(sale(core, products[rng() % products.size()], 1 + rng() % 3,
                                     customers[rng() % customers.size()])["id"]
                                    .get<std::int64_t>());
        }
        // Taking only about every second time lets the changes of several steps gather in one
        // batch, so batches vary in size.
        if (rng() % 2 == 0) {
            const sv::Bytes batch = core.take();
            // Empty when the steps since the last take changed nothing, such as a void with no
            // bills left. Only batches with content are applied and counted.
            if (!batch.empty()) {
                apply(batch);
                ++applied;
            }
        }
    }
    // Collects what the steps after the last take left behind; without it the file could lag
    // behind the core and the comparison below would fail.
    const sv::Bytes last = core.take();
    if (!last.empty()) apply(last);
    // About 150 of the 300 steps take a batch and a few of those are empty, so 100 leaves room
    // while still proving that the run exercised the file.
    EXPECT_GT(applied, 100);
    expectSameDatabase(readText(path), core.image());
    EXPECT_EQ(checkOf(path), "ok");
}

TEST_F(HostDbFile, ATruncatingBatchShrinksTheFile) {
    // 400 rows of 500 characters are 200,000 bytes of text, at least 48 pages of 4096, so the file
    // grows enough for the later shrinking to be plain.
    std::vector<sv::Step> steps = {{"CREATE TABLE scratch (t TEXT)"}};
    for (int i = 0; i < 400; ++i)
        steps.push_back(
            {"INSERT INTO scratch (t) VALUES (?)", sv::json::array({std::string(500, 'x')})});
    core.session.db().runTransaction(steps);
    apply(core.take());
    const auto grown = fs::file_size(path);
    // Deleting alone would leave the emptied pages in the database as free ones. Only the VACUUM
    // after it lowers the page count, and with it the length the batch asks for.
    core.session.db().execute("DELETE FROM scratch");
    core.session.db().execScript("VACUUM");
    const sv::Bytes batch = core.take();
    const sv::PageBatch parsed = sv::parsePageBatch(batch.data(), batch.size());
    apply(batch);
    EXPECT_LT(fs::file_size(path), grown);
    // The length comes from the batch's own page count: 30 pages of 4096 bytes would be 122,880.
    // The cast widens the count before the multiplication, so the product is not computed in a
    // narrower type.
    EXPECT_EQ(fs::file_size(path), std::size_t{parsed.dbPages} * parsed.pageSize);
    expectSameDatabase(readText(path), core.image());
    EXPECT_EQ(checkOf(path), "ok");
}

// A batch that does not fit is refused, and the file is exactly as it was.
TEST_F(HostDbFile, RefusedBatchesLeaveTheFileUntouched) {
    // One real batch serves as the base for the damaged variants and is applied unharmed at the
    // end. Status 400 is expected for a batch that is itself damaged, 409 for a well-formed one
    // that does not fit the file.
    sale(core, 1, 1, nullptr);
    const sv::Bytes good = core.take();
    const auto pageSizeOf = [](const sv::Bytes& b) {
        return sv::parsePageBatch(b.data(), b.size()).pageSize;
    };
    // The cases below rely on this: 8192 has to be a different page size and 4096 the same one, or
    // they would be refused for another reason than the one they name.
    ASSERT_EQ(pageSizeOf(good), 4096u);
    std::vector<std::uint8_t> big(8192, 0);
    const struct {
        const char* what;
        std::function<sv::Bytes()> batch;
        int status;
    } cases[] = {
        {"a flipped byte",
         [&] {
             sv::Bytes b = good;
             // Changes a single bit and leaves the length alone, so the refusal cannot come from a
             // size check.
             b[40] ^= 0x10;
             return b;
         },
         400},
        {"a cut-off body", [&] { return sv::Bytes(good.begin(), good.end() - 7); }, 400},
        {"another page size",
         [&] {
             // A properly encoded batch holding page 2 of a five-page database. Nothing is wrong
             // with it except that its pages are twice the size of the file's.
             return sv::encodePageBatch(8192, 5, 1, {{2, big.data()}});
         },
         409},
        {"pages missing before the new end",
         [&] {
             const auto p = sv::parsePageBatch(good.data(), good.size());
             // Announces three pages more than the database has but carries only page 1. With 40
             // pages it would claim 43, and pages 41 to 43 would have no content from either the
             // file or the batch.
             return sv::encodePageBatch(4096, p.dbPages + 3, p.sequence, {{1, p.pages[0].data}});
         },
         409},
    };
    const std::string before = readText(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(statusOf([&] { apply(c.batch()); }), c.status);
        EXPECT_EQ(readText(path), before);
    }
    // Still accepted after four refusals, so a refused batch does not use up its place in the
    // sequence.
    apply(good);
    // The next batch must follow this one.
    sale(core, 1, 1, nullptr);
    // Two sales are taken separately to get two consecutive batches. Offering the second first
    // leaves a gap, which must give 409 without a change to the file; afterwards both land when
    // sent in order.
    const sv::Bytes next = core.take();
    sale(core, 1, 1, nullptr);
    const sv::Bytes afterNext = core.take();
    const std::string applied = readText(path);
    EXPECT_EQ(statusOf([&] { apply(afterNext); }), 409);
    EXPECT_EQ(readText(path), applied);
    apply(next);
    apply(afterNext);
    expectSameDatabase(readText(path), core.image());
}

TEST_F(HostDbFile, AFileReplacedUnderneathOrMissingAsksForTheWholeImage) {
    sale(core, 1, 1, nullptr);
    const sv::Bytes batch = core.take();
    // The same bytes are written back below, so the refusal that follows depends on the file being
    // a different one, not on its content.
    const std::string image = readText(path);
    fs::remove(path);
    writeText(path, image);  // another inode
    EXPECT_EQ(statusOf([&] { apply(batch); }), 409);
    fs::remove(path);
    // A missing file gives 409 here and not 404: the answer to a batch is the same whether its
    // file was swapped or is gone, and the whole image is what puts things right.
    EXPECT_EQ(statusOf([&] { apply(batch); }), 409);
    EXPECT_FALSE(fs::exists(path)) << "a batch never creates the file";
    // The core's image already contains the sale from the refused batch, so nothing is lost by
    // never applying it. An image is stored as it is, without the change counter that a batch
    // commit stamps, hence the plain comparison of bytes below.
    file.replaceImage(core.image());
    EXPECT_EQ(checkOf(path), "ok");
    EXPECT_EQ(readText(path), core.image());
}

// Missing and unreadable are told apart; neither is ever replaced by reading.
TEST(HostDbImage, ReadingTellsMissingFromUnreadable) {
    TempDir tmp;
    const fs::path path = tmp.path() / "storvane.sqlite";
    DbFile file(path);
    const auto statusOf = [&] {
        try {
            file.readImage();
        } catch (const DbFileError& e) {
            return e.status;
        }
        return 200;
    };
    // Nothing has been written yet, so this is the missing case, the only one here that gives 404.
    EXPECT_EQ(statusOf(), 404);
    fs::create_directories(path);  // exists, cannot be read as a file
    EXPECT_EQ(statusOf(), 500);
    // The token is freshly issued, so a refusal cannot be about who is writing (403). It is the
    // unreadable thing already at the path that blocks the image.
    EXPECT_EQ(
        serveDbRequest(file, "POST", "/__db/image", CoreDb().image(), file.issueWriter()).status,
        409);
    EXPECT_TRUE(fs::is_directory(path)) << "an unreadable file is never replaced";
    fs::remove(path);
    // This time the file can be read, but its content is no SQLite database; that is reported as
    // unreadable too, not as missing.
    writeText(path, std::string(8192, 'x'));
    EXPECT_EQ(statusOf(), 500);
}

// The descriptor handed to the window's extension passes the same checks and holds the same
// bytes as GET /__db/image, and it starts a new reader just the same.
TEST(HostDbImage, TheOpenedImageIsWhatTheRouteServes) {
    TempDir tmp;
    const fs::path path = tmp.path() / "storvane.sqlite";
    DbFile file(path);
    // The same three obstacles as for readImage, in the same order: missing, a directory, and
    // bytes that are no database. They must give the same statuses.
    const auto openStatus = [&] {
        try {
            file.openImage();
        } catch (const DbFileError& e) {
            return e.status;
        }
        return 200;
    };
    EXPECT_EQ(openStatus(), 404);
    fs::create_directories(path);
    EXPECT_EQ(openStatus(), 500);
    fs::remove(path);
    writeText(path, std::string(8192, 'x'));
    EXPECT_EQ(openStatus(), 500);
    fs::remove(path);

    CoreDb core;
    core.take();
    ASSERT_EQ(serveDbRequest(file, "POST", "/__db/image", core.image(), file.issueWriter()).status,
              200);
    // Applying a batch gives the file a last sequence. The assertion below needs it set, otherwise
    // finding it cleared after openImage would prove nothing.
    sale(core, 1, 2, nullptr);
    const sv::Bytes batch = core.take();
    file.applyBatch(batch.data(), batch.size());
    ASSERT_TRUE(file.lastSequence().has_value());

    const ImageFile image = file.openImage();
    EXPECT_FALSE(file.lastSequence().has_value()) << "a new reader may start from any batch";
    std::string bytes(static_cast<std::size_t>(image.size()), '\0');
    // pread takes its own offset, so the whole image is read from the start wherever the
    // descriptor stands. A short read fails the test before the bytes are compared.
    ASSERT_EQ(::pread(image.fd(), bytes.data(), bytes.size(), 0),
              static_cast<ssize_t>(bytes.size()));
    EXPECT_EQ(bytes, serveDbRequest(file, "GET", "/__db/image", "").body);
    // The batch commit stamped the change counter in the file, so the comparison with the core has
    // to skip those bytes, whereas the two ways of reading the file match exactly.
    expectSameDatabase(bytes, core.image());
}

TEST(HostDbImage, RoutesAnswerWithTheirStatusAndBody) {
    TempDir tmp;
    DbFile file(tmp.path() / "storvane.sqlite");
    CoreDb core;
    core.take();
    const std::string image = core.image();
    // The rows depend on their order: the first finds no file, the third stores one, and the
    // fourth can therefore read it. A missing image answers in plain text, an unknown route with
    // the same 404 in JSON.
    const struct {
        const char* method;
        const char* path;
        std::string body;
        int status;
        std::string mime;
    } cases[] = {
        {"GET", "/__db/image", "", 404, "text/plain"},
        {"POST", "/__db/image", "not an image", 400, "application/json"},
        {"POST", "/__db/image", image, 200, "application/json"},
        {"GET", "/__db/image", "", 200, "application/octet-stream"},
        {"DELETE", "/__db/image", "", 405, "application/json"},
        {"GET", "/__db/other", "", 404, "application/json"},
        {"POST", "/__db/pages", "junk", 400, "application/json"},
    };
    // Each read of the image hands out the token the writes that follow carry.
    std::string writer;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const SchemeResponse r = serveDbRequest(file, c.method, c.path, c.body, writer);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_EQ(r.mime, c.mime);
        // Kept unless a response brings a new token. The first row's 404 already carries one,
        // which lets the two POSTs after it be judged by their content; without a valid token they
        // would end at 403.
        if (const auto token = headerOf(r, kWriterHeader)) writer = *token;
    }
    const SchemeResponse read = serveDbRequest(file, "GET", "/__db/image", "");
    EXPECT_EQ(read.body, image);
    // The read above replaced the token from the loop, so the write below must carry this one.
    // Should the header be absent, the empty string is refused and the status check shows it.
    writer = headerOf(read, kWriterHeader).value_or("");
    sale(core, 1, 2, nullptr);
    const sv::Bytes batch = core.take();
    const SchemeResponse r = serveDbRequest(file, "POST", "/__db/pages",
                                            std::string(batch.begin(), batch.end()), writer);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, R"({"ok":true})");
    expectSameDatabase(readText(tmp.path() / "storvane.sqlite"), core.image());
}

// Only the page that loaded the image last may write: one left over from before a reload, or
// any other writer, is refused and the file stays as it was.
TEST(HostDbWriter, OnlyTheLastReaderOfTheImageMayWrite) {
    TempDir tmp;
    const fs::path path = tmp.path() / "storvane.sqlite";
    DbFile file(path);
    CoreDb core;
    core.take();
    const std::string first =
        headerOf(serveDbRequest(file, "GET", "/__db/image", ""), kWriterHeader).value_or("");
    // The file does not exist yet, so this token came with a 404. The length matters below, where
    // tokens of 31 and 33 characters are tried.
    ASSERT_EQ(first.size(), 32u);
    ASSERT_EQ(serveDbRequest(file, "POST", "/__db/image", core.image(), first).status, 200);
    const std::string current =
        headerOf(serveDbRequest(file, "GET", "/__db/image", ""), kWriterHeader).value_or("");
    ASSERT_NE(current, first) << "every read hands out a new token";
    // The extension's message hands out tokens the same way, so it replaces the route's too.
    DbFile other(tmp.path() / "other.sqlite");
    const std::string fromMessage = other.issueWriter();

    sale(core, 1, 2, nullptr);
    const sv::Bytes bytes = core.take();
    const std::string batch(bytes.begin(), bytes.end());
    std::string wrongLetter = current;
    // Picks a letter that surely differs from the present one: an 'a' becomes 'b', anything else
    // becomes 'a'.
    wrongLetter.back() = wrongLetter.back() == 'a' ? 'b' : 'a';
    // The shortened and lengthened tokens would get through a comparison that looked only at the
    // common prefix. The last one is properly issued, but by another DbFile, so tokens must count
    // per file.
    const struct {
        const char* who;
        std::string token;
    } refused[] = {
        {"no token", ""},
        {"the token before the last read", first},
        {"one letter off", wrongLetter},
        {"the last token cut short", current.substr(0, 31)},
        {"the last token with more after it", current + "0"},
        {"another file's token", fromMessage},
    };
    const std::string before = readText(path);
    for (const auto& c : refused) {
        SCOPED_TRACE(c.who);
        // Both writing routes are tried with each token, twelve refusals in all. The bodies
        // themselves are good, so the token is the only ground for refusing them.
        for (const auto& [route, body] : {std::pair<const char*, std::string>{"/__db/pages", batch},
                                          {"/__db/image", core.image()}}) {
            SCOPED_TRACE(route);
            const SchemeResponse r = serveDbRequest(file, "POST", route, body, c.token);
            EXPECT_EQ(r.status, 403);
            EXPECT_NE(r.body.find("\"ok\":false"), std::string::npos) << r.body;
            EXPECT_EQ(readText(path), before) << "a refused write leaves the file as it was";
        }
    }
    // The refused attempts neither used up the current token nor moved the expected sequence, so
    // the very same batch is now accepted.
    EXPECT_EQ(serveDbRequest(file, "POST", "/__db/pages", batch, current).status, 200);
    expectSameDatabase(readText(path), core.image());

    // A token given to the window's extension takes over from the route's.
    const std::string mapped = file.issueWriter();
    sale(core, 2, 1, nullptr);
    const sv::Bytes next = core.take();
    const std::string nextBatch(next.begin(), next.end());
    // The same batch is sent twice and only the token differs: issuing `mapped` ended the validity
    // of `current` without any read of the image.
    EXPECT_EQ(serveDbRequest(file, "POST", "/__db/pages", nextBatch, current).status, 403);
    EXPECT_EQ(serveDbRequest(file, "POST", "/__db/pages", nextBatch, mapped).status, 200);
    expectSameDatabase(readText(path), core.image());
}

// The name a damaged file was kept under is told on the image's 404 until a new file is written.
TEST(HostDbWriter, TheKeptNameIsToldUntilANewFileIsWritten) {
    TempDir tmp;
    const fs::path path = tmp.path() / "storvane.sqlite";
    writeText(path, std::string(4096 * 2, 'z'));
    DbFile file(path);
    // The stamp passed in becomes part of the kept name: "20261218-093000" gives
    // storvane.corrupt-20261218-093000.sqlite. The damaged file must be there before this call,
    // since the check looks at what is on disk.
    ASSERT_TRUE(file.checkAtStart("20261218-093000"));
    const SchemeResponse missing = serveDbRequest(file, "GET", "/__db/image", "");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(headerOf(missing, kSetAsideHeader), "storvane.corrupt-20261218-093000.sqlite");
    EXPECT_EQ(file.setAsideName(), "storvane.corrupt-20261218-093000.sqlite");
    // The 404 carries a token beside the kept name, so a page that finds no database can store a
    // new one straight away.
    const std::string writer = headerOf(missing, kWriterHeader).value_or("");
    ASSERT_EQ(serveDbRequest(file, "POST", "/__db/image", CoreDb().image(), writer).status, 200);
    const SchemeResponse found = serveDbRequest(file, "GET", "/__db/image", "");
    EXPECT_EQ(found.status, 200);
    // The successful write cleared the name both from the responses and from the object itself.
    EXPECT_FALSE(headerOf(found, kSetAsideHeader).has_value());
    EXPECT_FALSE(file.setAsideName().has_value());
}

// At start a damaged file goes aside under a dated name; a sound one, or one that cannot be
// read at all, stays.
TEST(HostDbStart, ADamagedFileIsSetAsideAndASoundOneStays) {
    CoreDb core;
    const std::string image = core.image();
    // A file of zero bytes counts as damaged, although SQLite itself would open it as a new, empty
    // database. `content` is called again for the comparison later, so each function must return
    // the same bytes every time.
    const struct {
        const char* what;
        std::function<std::string()> content;
        bool asDirectory;
        bool setAside;
    } cases[] = {
        {"sound", [&] { return image; }, false, false},
        {"not a database", [] { return std::string(4096 * 3, 'z'); }, false, true},
        {"empty", [] { return std::string(); }, false, true},
        {"torn: cut to half", [&] { return image.substr(0, image.size() / 2); }, false, true},
        {"the schema page overwritten",
         [&] {
             std::string s = image;
             // Overwrites bytes 100 to 2099 and leaves the 100-byte SQLite header whole, so
             // looking at the header alone would not reveal the damage.
             std::memset(s.data() + 100, 0xEE, 2000);
             return s;
         },
         false, true},
        {"unreadable", [] { return std::string(); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const fs::path path = tmp.path() / "storvane.sqlite";
        if (c.asDirectory)
            fs::create_directories(path);
        else
            writeText(path, c.content());
        DbFile file(path);
        const auto aside = file.checkAtStart("20261216-101500");
        EXPECT_EQ(aside.has_value(), c.setAside);
        if (c.setAside) {
            ASSERT_TRUE(aside);
            EXPECT_EQ(aside->filename(), "storvane.corrupt-20261216-101500.sqlite");
            // Setting aside only renames in effect: the kept file must hold the damaged bytes
            // unchanged, and nothing may remain at the original path.
            EXPECT_EQ(readText(*aside), c.content()) << "kept as it was";
            EXPECT_FALSE(fs::exists(path));
            const SchemeResponse r = serveDbRequest(file, "GET", "/__db/image", "");
            EXPECT_EQ(r.status, 404);
            EXPECT_EQ(headerOf(r, kSetAsideHeader), "storvane.corrupt-20261216-101500.sqlite")
                << "the page is told what the file was kept as";
        } else {
            EXPECT_TRUE(fs::exists(path));
        }
    }
}

// A writer killed in the middle of its transaction leaves a journal; opening rolls it back and
// the file is as before the transaction.
TEST(HostDbStart, AWriterKilledMidTransactionIsRolledBackAtStart) {
    TempDir tmp;
    const fs::path path = tmp.path() / "storvane.sqlite";
    CoreDb core;
    writeText(path, core.image());
    const std::string before = readText(path);
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        // A cache of two pages forces SQLite to write changed pages to the file while the
        // transaction is still open. Each row below holds 1800 hex digits, so 300 rows are 540,000
        // characters, about 130 pages.
        sqlite3_exec(db, "PRAGMA cache_size = 2; BEGIN IMMEDIATE;", nullptr, nullptr, nullptr);
        // More than the cache holds, so pages reach the file before any commit.
        for (int i = 0; i < 300; ++i)
            sqlite3_exec(db,
                         "INSERT INTO audit_log (user_id, action, details) VALUES ('k', 'x', "
                         "hex(randomblob(900)))",
                         nullptr, nullptr, nullptr);
        ::_exit(0);  // no commit, no rollback: as if killed
    }
    // The child must be gone before the file is looked at: its locks end with it, and its journal
    // and half-written pages are then final.
    int status = 0;
    ::waitpid(child, &status, 0);
    // These two checks confirm the starting point. Without a journal and without changed pages in
    // the file, the checks after them would pass with nothing rolled back.
    ASSERT_TRUE(fs::exists(fs::path(path.string() + "-journal"))) << "the writer left a journal";
    ASSERT_NE(readText(path), before) << "the writer had reached the file";
    DbFile file(path);
    // Once the journal is rolled back the file is sound again, so it must not be taken for a
    // damaged one and set aside.
    EXPECT_FALSE(file.checkAtStart("20261216-101500").has_value());
    EXPECT_EQ(checkOf(path), "ok");
    EXPECT_EQ(checkOf(path, "SELECT COUNT(*) FROM audit_log WHERE user_id = 'k'"), "0");
}

}  // namespace
}  // namespace sv::host

namespace sv::host {
namespace {

// The first column of the first row: checkOf reads any single answer.
std::string scalarOf(const fs::path& file, const char* sql) {
    // The answer comes back as text, so counts are compared with strings such as "1". A failing
    // query gives SQLite's error message instead.
    return checkOf(file, sql);
}

// A backup is the database as its last commit left it, in a standard file that replaces the
// target whole; nothing half-written stays beside it.
TEST(HostDbBackup, CopyHoldsTheDatabaseAndReplacesTheTargetWhole) {
    TempDir tmp;
    DbFile file(tmp.path() / "storvane.sqlite");
    // Reaching ADD_FAILURE means no exception came. The check after the block makes sure that the
    // refused backup did not leave an empty target behind.
    try {
        file.backupTo(tmp.path() / "none.sqlite");
        ADD_FAILURE() << "a backup without a database file";
    } catch (const DbFileError& e) {
        EXPECT_EQ(e.status, 404);
    }
    EXPECT_FALSE(fs::exists(tmp.path() / "none.sqlite"));

    CoreDb core;
    core.take();
    file.replaceImage(core.image());
    // This sale reaches the file as a batch after the image was stored, so the copy has to include
    // a later commit and not just the first image.
    sale(core, 1, 2, nullptr);
    const sv::Bytes batch = core.take();
    file.applyBatch(batch.data(), batch.size());

    fs::create_directories(tmp.path() / "out");
    const fs::path target = tmp.path() / "out" / "Storvane_Backup_2026-12-17_15-04-05.sqlite";
    // The old content is not a database, so the target can pass the integrity check only if it was
    // replaced as a whole.
    writeText(target, "an older file of that name");
    file.backupTo(target);

    EXPECT_EQ(checkOf(target), "ok");
    for (const char* sql :
         {"SELECT count(*) FROM bills", "SELECT count(*) FROM bill_items",
          "SELECT group_concat(stock_quantity) FROM products", "SELECT count(*) FROM users"})
        EXPECT_EQ(scalarOf(target, sql), scalarOf(tmp.path() / "storvane.sqlite", sql)) << sql;
    // A literal count proves that the query really ran, since two equal error messages would also
    // have passed the comparison above.
    EXPECT_EQ(scalarOf(target, "SELECT count(*) FROM bills"), "1");
    std::vector<std::string> names;
    // Lists the whole folder, so a leftover journal or temporary file beside the target would show
    // up as an extra name.
    for (const auto& entry : fs::directory_iterator(tmp.path() / "out"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{target.filename().string()});

    // The file itself keeps taking batches after the copy.
    sale(core, 1, 1, nullptr);
    const sv::Bytes next = core.take();
    // The batch is the direct successor of the one before the backup; its acceptance shows that
    // copying disturbed neither the file's identity nor its sequence.
    file.applyBatch(next.data(), next.size());
    EXPECT_EQ(scalarOf(tmp.path() / "storvane.sqlite", "SELECT count(*) FROM bills"), "2");
    // The copy stands on its own: the second bill is in the database but not in the backup.
    EXPECT_EQ(scalarOf(target, "SELECT count(*) FROM bills"), "1");
}

TEST(HostDbBackup, OnlyBackupNamesAreKeptAndATakenNameGetsANumber) {
    // The whole name has to match one of two patterns. Anything before or after it is refused, be
    // it a folder, a second extension or a journal suffix, and so is a time without its seconds.
    const struct {
        const char* name;
        bool kept;
    } cases[] = {
        {"Storvane_Backup_2026-12-17_15-04-05.sqlite", true},
        {"storvane.before-restore-20261217-150405.sqlite", true},
        {"storvane.sqlite", false},
        {"../Storvane_Backup_2026-12-17_15-04-05.sqlite", false},
        {"Storvane_Backup_2026-12-17_15-04-05.sqlite/x", false},
        {"Storvane_Backup_2026-12-17_15-04-05.sqlite.sh", false},
        {"Storvane_Backup_2026-12-17_15-04.sqlite", false},
        {"storvane.before-restore-20261217-150405.sqlite-journal", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isKeptBackupName(c.name), c.kept) << c.name;

    TempDir tmp;
    const std::string name = "Storvane_Backup_2026-12-17_15-04-05.sqlite";
    EXPECT_EQ(freeBackupPath(tmp.path(), name), tmp.path() / name);
    // With the plain name and the one ending in -2 both taken, the first free one ends in -3.
    // Numbering starts at 2 because the plain name counts as the first.
    writeText(tmp.path() / name, "x");
    writeText(tmp.path() / "Storvane_Backup_2026-12-17_15-04-05-2.sqlite", "x");
    EXPECT_EQ(freeBackupPath(tmp.path(), name),
              tmp.path() / "Storvane_Backup_2026-12-17_15-04-05-3.sqlite");
}

// The file chosen for restore goes to the page once, as it was read.
TEST(HostDbBackup, TheChosenFileIsHandedOutOnce) {
    TempDir tmp;
    DbFile file(tmp.path() / "storvane.sqlite");
    EXPECT_EQ(serveDbRequest(file, "GET", "/__db/candidate", "").status, 404);
    // The length is given because the text contains a zero byte, at which a plain literal would
    // end: 15 characters, the zero and 13 more make 29.
    const std::string bytes("SQLite format 3\0 and the rest", 29);
    file.holdCandidate(bytes);
    // A wrong method is refused without using up the held file, which the GET after it still
    // receives.
    EXPECT_EQ(serveDbRequest(file, "POST", "/__db/candidate", "").status, 405);
    const SchemeResponse first = serveDbRequest(file, "GET", "/__db/candidate", "");
    EXPECT_EQ(first.status, 200);
    EXPECT_EQ(first.mime, "application/octet-stream");
    EXPECT_EQ(first.body, bytes);
    EXPECT_EQ(serveDbRequest(file, "GET", "/__db/candidate", "").status, 404);
    // Holding and handing out the chosen file never touches the database path; storing it would
    // take a separate write.
    EXPECT_FALSE(fs::exists(tmp.path() / "storvane.sqlite"));
}

}  // namespace
}  // namespace sv::host
