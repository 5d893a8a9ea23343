// The in-memory product search gives exactly the rows of the LIKE query, whatever happened to the
// table since its copy was built: edits, stock-only updates, inserts, deletes, a table emptied
// in one statement, a rolled-back transaction, another connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/open.h"
#include "inventory/product_search.h"
#include "inventory/product_service.h"
#include "test_support.h"

namespace {

using sv::json;
namespace inv = sv::inventory;

// Each test changes the table and then asks the in-memory search and the plain SQL query the same
// question. The SQL answer is the standard, so no expected rows have to be written out.
class CatalogueSearch : public ::testing::Test {
  protected:
    void SetUp() override { sv::createDatabase(core, false); }
    sv::Database& db() { return core.db(); }

    // Names from a small alphabet, so texts hit many rows, ties and mixed case.
    std::string word(int letters) {
        // Parts must not contain "%" or "_": the in-memory search gives no answer for those, and
        // compare insists on one. The "é" brings in a letter outside ASCII, where SQLite's LIKE
        // does not fold case.
        static const char* parts[] = {"Ri", "ce", "AT", "ta", "dal", "Dal",
                                      "é",  " ",  "5",  "kg", "ri"};
        std::string out;
        // The 11 is the number of entries in parts and has to change with the list. The argument
        // counts parts, so word(2) can give "Ridal".
        for (int i = 0; i < letters; ++i) out += parts[random.below(11)];
        return out;
    }
    json randomField() {
        // One draw in four gives null and one an empty text, because the two are different values
        // in SQL; the rest are words of one to three parts.
        switch (random.below(4)) {
            case 0:
                return nullptr;
            case 1:
                return "";
            default:
                return word(1 + static_cast<int>(random.below(3)));
        }
    }
    void insertProduct() {
        // Numbers now and then as names: they sort before every text.
        const json name = random.below(20) == 0 ? json(random.below(50))
                                                : json(word(1 + static_cast<int>(random.below(4))));
        db().execute(
            "INSERT INTO products (name, barcode, short_name) VALUES (?, ?, ?)",
            json::array({name,
                         random.below(5) == 0 ? json(nullptr) : json("B" + std::to_string(next++)),
                         randomField()}));
    }
    std::string randomText() {
        switch (random.below(6)) {
            case 0:
                return "";
            case 1:
                // The string has nine characters, so the index runs from 0 to 8 and never reaches
                // the closing zero byte.
                return std::string(1, "rRaAdD5 b"[random.below(9)]);
            case 2:
                return "B" + std::to_string(random.below(40));
            case 3:
                // No part and no barcode contains a z, so this text must find nothing in both
                // searches.
                return "zz";
            default:
                return word(1 + static_cast<int>(random.below(2)));
        }
    }
    json reference(const std::string& text) {
        // The id as second sort key fixes the order of equal names. Without it, rows with the same
        // name could come in either order and the exact comparison would fail at random.
        return db().query(
            "SELECT * FROM products WHERE name LIKE ?1 OR barcode LIKE ?1 OR short_name LIKE ?1 "
            "ORDER BY name, id LIMIT 50",
            json::array({"%" + text + "%"}));
    }
    void compare(int texts, const std::string& when) {
        for (int i = 0; i < texts; ++i) {
            const std::string text = randomText();
            // The brackets make an empty text or one with spaces at its ends readable in a
            // failure.
            SCOPED_TRACE(when + ", text [" + text + "]");
            const auto fast = inv::searchProductsInMemory(db(), text);
            // ASSERT leaves only this function, not the test that called it; it also keeps an
            // empty optional from being dereferenced on the next line.
            ASSERT_TRUE(fast.has_value());
            ASSERT_EQ(*fast, reference(text));
        }
    }

    svtest::Core core;
    // The fixed seed makes each run produce the same rows and texts, so a failure can be repeated.
    sv::SplitMixRandom random{2024};
    // Counts up and is never reset, so two products never get the same generated barcode, even
    // after deletions.
    int next = 0;
};

TEST_F(CatalogueSearch, SameRowsAsTheLikeQueryThroughEveryKindOfChange) {
    for (int i = 0; i < 400; ++i) insertProduct();
    // The first search on this database, so the copy is built here; the rounds below then test how
    // it follows changes.
    compare(60, "fresh");

    for (int round = 0; round < 6; ++round) {
        const std::string when = "round " + std::to_string(round);
        for (int k = 0; k < 15; ++k) {
            // The range grows with the rounds, from 1 to 400 up to 1 to 450. Ids may already be
            // deleted, so edits and deletes of missing rows are exercised too.
            const json id = 1 + static_cast<std::int64_t>(random.below(400 + 10 * round));
            switch (random.below(5)) {
                case 0:
                    inv::updateProduct(core, id, {{"name", word(2)}});
                    break;
                case 1:
                    inv::updateProduct(
                        core, id,
                        {{"barcode", "B" + std::to_string(next++)}, {"short_name", randomField()}});
                    break;
                case 2:
                    db().execute(
                        "UPDATE products SET stock_quantity = stock_quantity - 1 WHERE id = ?",
                        json::array({id}));
                    break;
                case 3:
                    inv::deleteProduct(core, id);
                    break;
                default:
                    insertProduct();
            }
        }
        // Fifteen changes gather before the next search, so the copy has to take in a mixture of
        // them at once.
        compare(25, when);
    }

    // A rolled-back rename leaves the old names searchable.
    EXPECT_THROW(db().runTransaction(
                     {{"UPDATE products SET name = 'Rolled back' WHERE id < 100", json::array()},
                      {"INSERT INTO no_such_table VALUES (1)", json::array()}}),
                 sv::Error);
    // The rename itself succeeded before the missing table made the transaction fail, so a copy
    // that had kept the uncommitted names would be caught here.
    EXPECT_TRUE(inv::searchProductsInMemory(db(), "Rolled back")->empty());
    compare(20, "after rollback");

    // Emptied in one statement (the engine tells no hook about it), then refilled.
    db().execute("DELETE FROM products");
    for (int i = 0; i < 60; ++i) insertProduct();
    compare(40, "after emptying");
}

TEST_F(CatalogueSearch, StockChangesDoNotRebuildAndRenamesArePatched) {
    for (int i = 0; i < 100; ++i) insertProduct();
    // Random names cannot be searched for with a known result, so one row gets a fixed label
    // before the copy is built.
    db().execute("UPDATE products SET name = 'Old Label' WHERE id = 7");
    inv::searchProductsInMemory(db(), "a");
    // Read after a first search, which makes sure the copy exists. The counter is not tied to a
    // connection, so only its change means something, not its value.
    const auto builds = inv::productSearchStats().builds;
    // A sale lowers stock on a few rows; an edit renames one.
    db().execute("UPDATE products SET stock_quantity = 3 WHERE id IN (4, 5, 6)");
    inv::updateProduct(core, 7, {{"name", "Unique Rename"}});
    const auto hit = inv::searchProductsInMemory(db(), "unique ren");
    ASSERT_EQ(hit->size(), 1u);
    EXPECT_EQ((*hit)[0]["id"], 7);
    EXPECT_TRUE(inv::searchProductsInMemory(db(), "old label")->empty());
    // The count has not moved, so the new name was found, and the old one forgotten, without
    // building the copy again.
    EXPECT_EQ(inv::productSearchStats().builds, builds);
}

TEST_F(CatalogueSearch, TwoConnectionsNeverSeeEachOthersRows) {
    for (int i = 0; i < 50; ++i) insertProduct();
    svtest::Core other;
    sv::createDatabase(other, false);
    other.db().execute("INSERT INTO products (name, barcode) VALUES ('Only Here', 'X1')");
    // Both tables change in each pass, so a copy shared between connections would soon answer with
    // the wrong rows. "Only Here" gains a "!" every time and still matches.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(inv::searchProductsInMemory(db(), "only here")->empty());
        EXPECT_EQ(inv::searchProductsInMemory(other.db(), "only here")->size(), 1u);
        db().execute("INSERT INTO products (name) VALUES ('Here ' || ?)", json::array({i}));
        other.db().execute("UPDATE products SET name = name || '!'");
    }
    // The same connection reopened over another image is a new copy too.
    other.db().execute("INSERT INTO products (name) VALUES ('Second')");
    const sv::Bytes image = other.db().exportImage();
    // The same core now holds the other table, and its former 50 products must be gone from the
    // search as well.
    sv::openStoredDatabase(core, image);
    EXPECT_EQ(inv::searchProductsInMemory(db(), "second")->size(), 1u);
    EXPECT_EQ(*inv::searchProductsInMemory(db(), ""), reference(""));
}

TEST_F(CatalogueSearch, WildcardsAreLeftToTheLikeQuery) {
    db().execute("INSERT INTO products (name) VALUES ('Dal 200%'), ('A_1'), ('AB1')");
    // An empty optional means "not answered here" and differs from an empty list, which would mean
    // that nothing matches. A caller must then ask the database.
    EXPECT_FALSE(inv::searchProductsInMemory(db(), "200%").has_value());
    EXPECT_FALSE(inv::searchProductsInMemory(db(), "_1").has_value());
    // Through the service the wildcards keep their LIKE meaning.
    EXPECT_EQ(inv::searchProducts(core, "_1").size(), 2u);
    // Both A_1 and AB1 fit the wildcards. Read as plain text, "_1" would find A_1 alone and "A%1"
    // nothing.
    EXPECT_EQ(inv::searchProducts(core, "A%1").size(), 2u);
}

}  // namespace
