// A file offered for restore is checked in a connection of its own: a backup of this system
// passes (an older one after its migrations), anything else is refused with words for the person
// restoring, and the open database is never touched by the check.
#include "data/backup_check.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/c_api.h"
#include "data/open.h"
#include "test_support.h"

namespace {

using sv::json;

// The last two constants have no closing full stop because they are only the opening of a longer
// message. The case table compares them as prefixes, and the first three as whole sentences.
constexpr const char* kNotOurs = "This file is not a Storvane database backup.";
constexpr const char* kCutShort =
    "This backup file is incomplete; it may have been cut short while it was copied.";
constexpr const char* kDamaged = "This backup file is damaged and cannot be restored.";
constexpr const char* kForeignStart = "This file is a database, but not a Storvane one";
constexpr const char* kNotUpToDate = "This backup could not be brought up to date";

// The image holds exactly what the script creates. It never goes through createDatabase, so the
// cases can describe tables that a normal start would not produce.
sv::Bytes imageOf(const std::string& script) {
    sv::Database db;
    db.openEmpty();
    db.execScript(script);
    return db.exportImage();
}

// A backup of a shop with a few products: what "Back Up Database" writes.
sv::Bytes shopBackup() {
    svtest::Core shop;
    sv::createDatabase(shop, true);
    for (int i = 0; i < 40; ++i)
        shop.db().execute("INSERT INTO products (barcode, name) VALUES (?, ?)",
                          json::array({"B" + std::to_string(i), "Product " + std::to_string(i)}));
    return shop.db().exportImage();
}

// SQLite keeps the page size big-endian in header bytes 16 and 17: 0x10 0x00 reads as 4096. The
// largest size, 65536, does not fit in two bytes and is stored as 1. The image must hold at least
// 18 bytes, since nothing here checks its length.
std::uint32_t pageSizeOf(const sv::Bytes& image) {
    const std::uint32_t raw = (std::uint32_t{image[16]} << 8) | image[17];
    return raw == 1 ? 65536 : raw;
}

// The root page of a table, from the image's own catalogue.
std::uint32_t rootPageOf(const sv::Bytes& image, const char* table) {
    // The image is opened in a database of its own, so the bytes being examined stay as they are.
    // SQLite numbers pages from 1, so the caller subtracts one to get an offset.
    sv::Database db;
    db.openImage(image);
    return db
        .queryOne("SELECT rootpage FROM sqlite_master WHERE name = ?",
                  json::array({table}))["rootpage"]
        .get<std::uint32_t>();
}

// No refusal comes back as an empty optional; turning it into "accepted" lets one string column of
// the table cover both outcomes.
std::string verdict(svtest::Core& core, sv::Bytes image) {
    return sv::checkBackupImage(core, std::move(image)).value_or("accepted");
}

TEST(BackupCheck, OwnBackupsPassAndEverythingElseIsRefusedWithoutTouchingTheOpenDatabase) {
    const sv::Bytes backup = shopBackup();
    const std::uint32_t pageSize = pageSizeOf(backup);
    // The cut at a page boundary keeps two pages, so a smaller backup would lose little or nothing
    // by it, and one under two pages would put the end iterator out of range.
    ASSERT_GE(backup.size() / pageSize, 4u);

    sv::Bytes random(8192);
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    sv::SplitMixRandom rng(7);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng.next());
    // The first 100 bytes are SQLite's file header. With a real one in front, the file is
    // recognised as a database and the noise is met only when its pages are read.
    sv::Bytes headerOverNoise = random;
    std::memcpy(headerOverNoise.data(), backup.data(), 100);
    // If the backup's own page count stayed here, the 8192 bytes could look like a shortened copy
    // and be refused as incomplete instead of damaged.
    std::memset(headerOverNoise.data() + 28, 0, 4);  // no page count: the file's size counts

    sv::Bytes corrupted = backup;
    const std::uint32_t products = rootPageOf(backup, "products");
    // Every third byte of the table's root page is changed, after the first eight bytes, which
    // hold the start of the page header. With 4096-byte pages and root page 5, the damage starts
    // at offset 16384 + 8. The file's length and its other pages stay right, so only reading the
    // content can reveal it.
    for (std::uint32_t i = 8; i < pageSize; i += 3)
        corrupted[(products - 1) * pageSize + i] ^= 0xA5;

    // Dropping half a page leaves a length that is no multiple of the page size. The next image
    // has whole pages only, so its length looks right by itself and must be compared with the page
    // count in the header.
    sv::Bytes cutMidPage(backup.begin(), backup.end() - pageSize / 2);
    sv::Bytes cutAtPage(backup.begin(), backup.begin() + 2 * pageSize);
    const std::string text = "name,phone\nAsha,9876543210\n";

    // The rows go from files that are no database, through broken ones, to sound databases with
    // the wrong tables. prefixOnly marks the refusals whose wording continues after the expected
    // text.
    const struct {
        const char* what;
        sv::Bytes image;
        std::string expected;
        bool prefixOnly;
    } cases[] = {
        {"a backup of this system", backup, "accepted", false},
        {"an empty file", {}, kNotOurs, false},
        {"random bytes", random, kNotOurs, false},
        {"a text file", sv::Bytes(text.begin(), text.end()), kNotOurs, false},
        {"an SQLite header over noise", headerOverNoise, kDamaged, false},
        {"cut short in the middle of a page", cutMidPage, kCutShort, false},
        {"cut short at a page boundary", cutAtPage, kCutShort, false},
        {"a damaged table page", corrupted, kDamaged, false},
        {"another program's database", imageOf("CREATE TABLE notes (id INTEGER, body TEXT);"),
         kForeignStart, true},
        {"a database with only some of the tables",
         imageOf("CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT);"
                 "CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT);"),
         kForeignStart, true},
        {"our tables in shapes no migration can mend",
         imageOf("CREATE TABLE products (id INTEGER PRIMARY KEY);"
                 "CREATE TABLE customers (id INTEGER PRIMARY KEY);"
                 "CREATE TABLE bills (id INTEGER PRIMARY KEY);"
                 "CREATE TABLE bill_items (id INTEGER PRIMARY KEY);"
                 "CREATE TABLE users (id INTEGER PRIMARY KEY, username TEXT);"
                 "CREATE TABLE settings (k TEXT);"),
         kNotUpToDate, true},
    };

    svtest::Core running;
    sv::createDatabase(running, false);
    // A value that a fresh database would not hold makes this one recognisable, so replacing it
    // with another would show in the comparison below.
    running.db().execute(
        "INSERT OR REPLACE INTO settings (key, value) VALUES ('store_name', 'Open Shop')");
    // The whole image is kept, not just the setting, so a change in any table or in the schema is
    // caught as well.
    const sv::Bytes before = running.db().exportImage();

    // All cases run against the same open core, one after another, so anything a check leaves
    // behind also fails the cases after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string got = verdict(running, c.image);
        if (c.prefixOnly)
            EXPECT_EQ(got.substr(0, c.expected.size()), c.expected) << got;
        else
            EXPECT_EQ(got, c.expected);
        // This one is an assertion because exporting the image on the next line needs an open
        // database.
        ASSERT_TRUE(running.db().isOpen());
        EXPECT_TRUE(running.db().exportImage() == before) << "the open database changed";
    }
}

// A backup from an earlier release passes once its migrations run as they would at start.
TEST(BackupCheck, EarlierReleaseBackupIsMigratedBeforeItPasses) {
    // The six tables have the same names as in the unmendable case above, but here with enough
    // columns for the migrations to work on. The products table has selling_price_1 and no
    // selling_price, which the last expectation of this test depends on.
    const sv::Bytes old = imageOf(R"SQL(
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, barcode TEXT, name TEXT NOT NULL,
  category TEXT DEFAULT 'General', purchase_price REAL DEFAULT 0, mrp REAL DEFAULT 0,
  selling_price_1 REAL DEFAULT 0, stock_quantity INTEGER DEFAULT 0, gst_rate REAL DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
  phone TEXT UNIQUE NOT NULL, loyalty_points INTEGER DEFAULT 0,
  created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE bills (id INTEGER PRIMARY KEY AUTOINCREMENT, bill_number TEXT UNIQUE NOT NULL,
  gross_amount REAL DEFAULT 0, net_amount REAL DEFAULT 0, payment_mode TEXT DEFAULT 'CASH',
  status TEXT DEFAULT 'COMPLETED', created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE bill_items (id INTEGER PRIMARY KEY AUTOINCREMENT, bill_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL, product_name TEXT NOT NULL, quantity INTEGER DEFAULT 1,
  selling_price REAL DEFAULT 0, total REAL NOT NULL);
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, username TEXT UNIQUE NOT NULL,
  pin TEXT NOT NULL, created_at DATETIME DEFAULT CURRENT_TIMESTAMP);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT, updated_at DATETIME DEFAULT CURRENT_TIMESTAMP);
INSERT INTO products (barcode, name, selling_price_1) VALUES ('111', 'Cotton Kurta', 250);
INSERT INTO users (username, pin) VALUES ('Owner', '1234');
)SQL");
    svtest::Core running;
    sv::createDatabase(running, false);
    EXPECT_EQ(verdict(running, old), "accepted");

    // The same steps at open make the columns the current release reads.
    svtest::Core reopened;
    // The check returns only its verdict, so the migrated schema cannot be seen through it.
    // Opening the same bytes as a stored database shows the result; verdict took a copy, so they
    // are still unmigrated here.
    sv::openStoredDatabase(reopened, old);
    EXPECT_FALSE(reopened.db()
                     .queryOne("SELECT 1 AS x FROM pragma_table_info('products') "
                               "WHERE name = 'selling_price'")
                     .is_null());
}

// The boundary takes the bytes through the image buffer and answers with an envelope.
TEST(BackupCheck, BoundaryAnswersNullOrTheRefusal) {
    // As in the page: the check comes after the core has opened its own database.
    ASSERT_GT(sv_open_new(1, R"({"owner":"o","admin":"a","cashier":"c"})"), 0);
    // The response of one call is released before the next call is made, and the loop below keeps
    // to the same order.
    sv_release();
    const sv::Bytes backup = shopBackup();
    const std::string junk = "not a database at all";
    const struct {
        const char* what;
        sv::Bytes image;
        json result;
    } cases[] = {
        {"backup", backup, nullptr},
        {"junk", sv::Bytes(junk.begin(), junk.end()), kNotOurs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The check takes no arguments: it reads the buffer requested here, so the size must be
        // that of the image and the bytes must be copied in before the call.
        std::uint8_t* buffer = sv_image_buffer(static_cast<int>(c.image.size()));
        ASSERT_NE(buffer, nullptr);
        std::copy(c.image.begin(), c.image.end(), buffer);
        const int length = sv_check_backup_image();
        // A length of zero or less must stop the test here, because a negative one would become a
        // huge size in the cast below.
        ASSERT_GT(length, 0);
        // The answer is copied and parsed before sv_release, after which the response is no longer
        // read.
        const json answer = json::parse(std::string(reinterpret_cast<const char*>(sv_response()),
                                                    static_cast<std::size_t>(length)));
        sv_release();
        // A refusal is an ordinary result, not an error: ok is true for the junk file too, and its
        // message arrives in result. The save flag stays false because a check leaves nothing to
        // store.
        EXPECT_EQ(answer["ok"], true);
        EXPECT_EQ(answer["save"], false);
        EXPECT_EQ(answer["result"], c.result);
    }
}

}  // namespace
