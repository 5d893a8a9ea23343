// Product pictures ride in the backup copy of the database: written into a table just before the
// copy, read back from a restored copy, and dropped so the open database keeps no second copy.
#include "data/backup_pictures.h"

#include <gtest/gtest.h>

#include <string>

#include "data/backup_check.h"
#include "data/open.h"
#include "test_support.h"

namespace {

using sv::json;

json picture(const std::string& key, const std::string& hex) {
    return {{"key", key}, {"jpeg", hex}};
}

// Whether the database being copied out holds the pictures' table.
bool holdsTable(svtest::Core& core) {
    return !core.db()
                .queryOne(
                    "SELECT 1 AS found FROM sqlite_master WHERE name = 'product_images_backup'")
                .is_null();
}

class BackupPictures : public ::testing::Test {
  protected:
    void SetUp() override { sv::createDatabase(core, true); }
    svtest::Core core;
};

TEST_F(BackupPictures, StoresTheBytesAndReadsThemBackInHexadecimal) {
    // A JPEG's first bytes, upper-case hex in, lower-case out; a NUL byte survives.
    sv::setBackupPictures(core,
                          json::array({picture("bbbb", "FFD8FFE000"), picture("aaaa", "00ff")}));
    EXPECT_EQ(sv::getBackupPictures(core),
              json::array({picture("aaaa", "00ff"), picture("bbbb", "ffd8ffe000")}));
    const json stored = core.db().queryOne(
        "SELECT length(jpeg) AS n, typeof(jpeg) AS kind FROM product_images_backup WHERE key = "
        "'bbbb'");
    EXPECT_EQ(stored["n"], 5);
    EXPECT_EQ(stored["kind"], "blob");
}

TEST_F(BackupPictures, ANewSetReplacesTheOldAndAnEmptyOneDropsTheTable) {
    sv::setBackupPictures(core, json::array({picture("old1", "01"), picture("old2", "02")}));
    sv::setBackupPictures(core, json::array({picture("new1", "0a"), picture("new1", "0b")}));
    EXPECT_EQ(sv::getBackupPictures(core), json::array({picture("new1", "0b")}));
    sv::setBackupPictures(core, json::array());
    EXPECT_FALSE(holdsTable(core));
    EXPECT_EQ(sv::getBackupPictures(core), json::array());
    // Dropping what is not there is no error.
    EXPECT_NO_THROW(sv::setBackupPictures(core, json::array()));
}

TEST_F(BackupPictures, RefusesAMalformedListAndKeepsWhatWasThere) {
    sv::setBackupPictures(core, json::array({picture("kept", "abcd")}));
    struct Case {
        const char* name;
        json pictures;
        const char* error;
    };
    const Case cases[] = {
        {"not a list", json{{"key", "x"}}, "The pictures must be a list"},
        {"no key", json::array({json{{"jpeg", "00"}}}), "Each picture needs its key"},
        {"empty key", json::array({picture("", "00")}), "Each picture needs its key"},
        {"odd hex", json::array({picture("a", "abc")}), "The picture a is not in hexadecimal"},
        {"not hex", json::array({picture("a", "zz")}), "The picture a is not in hexadecimal"},
        {"empty picture", json::array({picture("a", "")}), "The picture a is not in hexadecimal"},
        {"bad after good", json::array({picture("good", "00"), picture("b", "0g")}),
         "The picture b is not in hexadecimal"},
        {"not text", json::array({json{{"key", "a"}, {"jpeg", 12}}}),
         "The picture a is not in hexadecimal"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(svtest::errorOf([&] { sv::setBackupPictures(core, c.pictures); }), c.error);
        EXPECT_EQ(sv::getBackupPictures(core), json::array({picture("kept", "abcd")}));
    }
}

TEST_F(BackupPictures, ACopyWithPicturesPassesTheRestoreCheckAndCarriesThem) {
    core.db().execute(
        "INSERT INTO products (barcode, name, image_key) VALUES ('B1', 'Rice', 'k1')");
    sv::setBackupPictures(core, json::array({picture("k1", "ffd8ffd9")}));
    const sv::Bytes copy = core.db().exportImage();
    sv::setBackupPictures(core, json::array());
    EXPECT_FALSE(holdsTable(core));

    svtest::Core checker;
    sv::createDatabase(checker, true);
    EXPECT_EQ(sv::checkBackupImage(checker, copy), std::nullopt);

    // The restored copy, opened as the application opens it at start, still holds them.
    svtest::Core restored;
    restored.db().openImage(copy);
    sv::upgradeOpenedDatabase(restored);
    EXPECT_EQ(sv::getBackupPictures(restored), json::array({picture("k1", "ffd8ffd9")}));
}

}  // namespace
