// The product catalogue: insert with its in-store code, edits of the fixed field list, low stock,
// search and categories, through the functions and the registry.
#include <gtest/gtest.h>

#include <string>

#include "api/registry.h"
#include "data/open.h"
#include "inventory/barcode.h"
#include "inventory/product_service.h"
#include "test_support.h"

namespace {

using sv::json;
namespace inv = sv::inventory;

// What the inventory form always sends.
json formProduct(const std::string& name, json extra = json::object()) {
    json p = {{"barcode", ""},
              {"name", name},
              {"short_name", ""},
              {"category", "General"},
              {"sub_category", "Misc"},
              {"purchase_price", 10},
              {"mrp", 20},
              {"selling_price", 18},
              {"stock_quantity", 10},
              {"reorder_point", 5},
              {"uom", "PC"},
              {"hsn_code", ""},
              {"gst_rate", 5},
              {"company", ""},
              {"brand", ""},
              {"is_quick_add", 0}};
    // Values in extra are laid over the form's own, key by key, so a test names just what matters
    // to it. A key the form lacks, such as supplier_id or barcode_format, is added; nothing here
    // removes a key, which is why some tests erase one afterwards.
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

// gtest builds a new fixture for each test, so each starts with its own Core and an empty products
// table. Tests rely on that when they expect literal ids such as 2 or 5.
class Catalogue : public ::testing::Test {
  protected:
    void SetUp() override {
        // A restart gives the database its unique barcode index, as every later open has it.
        sv::createDatabase(core, false);
        // The image has to be taken before core is opened over it, because db() returns whatever
        // database core holds at that moment.
        const sv::Bytes image = db().exportImage();
        sv::openStoredDatabase(core, image);
        // Taking the request also clears it. Without this line a request left over from the set-up
        // could pass for one raised by the test's own writes.
        core.takeSaveRequest();
    }
    sv::Database& db() { return core.db(); }
    // Reads the stored row by id, so checks look at the table and not at what an operation
    // answered. The result is null when no such row exists, which the delete tests use.
    json product(std::int64_t id) {
        return db().queryOne("SELECT * FROM products WHERE id = ?", json::array({id}));
    }
    // Goes through JSON text in both directions, as a caller of the registry does. The answer is
    // an object: "ok", "result" and "save" are read after a success, "error" after a refusal.
    json call(const std::string& name, const json& args) {
        return json::parse(sv::operations().call(core, name, args.dump()));
    }
    std::int64_t count() { return db().queryOne("SELECT COUNT(*) AS n FROM products")["n"]; }

    svtest::Core core;
};

TEST_F(Catalogue, AddProductBarcodeAndFormatRules) {
    // A barcode that is empty, blank or null counts as no barcode, and then the sent format is
    // dropped too: "   " with UPC-A ends up as EAN-8. A typed code is trimmed but its format is
    // not worked out from its digits, so 4006381333931 without a format is stored as CODE128.
    const struct {
        json barcode;
        json format;
        const char* storedFormat;  // nullptr: the in-store EAN-8 code of the new id
        const char* storedBarcode;
    } cases[] = {
        {"", "CODE128", nullptr, nullptr},
        {"   ", "UPC-A", nullptr, nullptr},
        {nullptr, nullptr, nullptr, nullptr},
        {" 4006381333931 ", nullptr, "CODE128", "4006381333931"},
        {"96385074", " EAN-8 ", "EAN-8", "96385074"},
        {"ABC-1", "", "CODE128", "ABC-1"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.barcode.dump() + " / " + c.format.dump());
        json p = formProduct("Item " + std::to_string(++n), {{"barcode", c.barcode}});
        // A null format in the table means the key is left out of the record. An empty format is
        // really sent, and the ABC-1 case shows that it falls back to CODE128 in the same way.
        if (!c.format.is_null()) p["barcode_format"] = c.format;
        const std::int64_t id = inv::addProduct(core, p);
        // This also clears the flag, so each pass proves that its own insert asked for a save.
        EXPECT_TRUE(core.takeSaveRequest());
        const json row = product(id);
        if (c.storedFormat) {
            EXPECT_EQ(row["barcode"], c.storedBarcode);
            EXPECT_EQ(row["barcode_format"], c.storedFormat);
        } else {
            // The expected code is computed from the id just returned, since the in-store code
            // depends on the id and cannot be written into the table of cases.
            EXPECT_EQ(row["barcode"], inv::makeInternalBarcode(id));
            EXPECT_EQ(row["barcode_format"], "EAN-8");
        }
    }
}

TEST_F(Catalogue, AddProductWritesTheCallersValuesNotColumnDefaults) {
    const std::int64_t id = inv::addProduct(core, formProduct("Tea 250g", {{"reorder_point", 12},
                                                                           {"supplier_id", 3},
                                                                           {"image_key", "k1"},
                                                                           {"is_quick_add", true},
                                                                           {"id", 999}}));
    const json row = product(id);
    // An id in the record has no effect on the row's key; the database assigns it. A caller must
    // use the returned id and not the one it sent.
    EXPECT_NE(id, 999);
    EXPECT_EQ(row["name"], "Tea 250g");
    EXPECT_EQ(row["reorder_point"], 12);
    EXPECT_EQ(row["supplier_id"], 3);
    EXPECT_EQ(row["image_key"], "k1");
    // JSON true is stored as the number 1, so the flag reads the same whether a caller sends true
    // or 1.
    EXPECT_EQ(row["is_quick_add"], 1);
    EXPECT_EQ(row["sub_category"], "Misc");

    // Absent optional fields are stored as null, not as the column default.
    json bare = formProduct("Bare");
    // The key has to be erased, because formProduct would otherwise send "PC" and the test would
    // not reach the absent case.
    bare.erase("uom");
    const json row2 = product(inv::addProduct(core, bare));
    EXPECT_TRUE(row2["uom"].is_null());
    EXPECT_TRUE(row2["supplier_id"].is_null());
    EXPECT_TRUE(row2["image_key"].is_null());

    // No name: the engine refuses and nothing is added.
    json nameless = formProduct("x");
    nameless.erase("name");
    const auto before = count();
    EXPECT_THROW(inv::addProduct(core, nameless), sv::Error);
    EXPECT_EQ(count(), before);
}

// The typed code 20000028 is 2000002 plus a check digit. The seven digits are weighted 3, 1, 3 and
// so on from the left: 2*3 + 2*3 = 12, and 8 more makes 20.
TEST_F(Catalogue, InStoreCodeAlreadyTakenFallsBackInsteadOfFailing) {
    // Product 1 carries, typed in by hand, the in-store codes that product 2 would get.
    inv::addProduct(core, formProduct("Hand-typed", {{"barcode", "20000028"}}));
    const std::int64_t id = inv::addProduct(core, formProduct("No code"));
    // A hard stop, because the codes checked below hold for id 2 alone; with another id the
    // comparisons would say nothing.
    ASSERT_EQ(id, 2);
    // The longer form of the same id is 200000000002 plus its check digit. EAN-13 weights start
    // with 1, then 3: 2*1 + 2*3 = 8, and 2 more makes 10.
    EXPECT_EQ(product(id)["barcode"], "2000000000022");
    EXPECT_EQ(product(id)["barcode_format"], "EAN-13");

    // Both forms taken: a random EAN-13 that no product has.
    inv::addProduct(core, formProduct("Hand-typed 2", {{"barcode", "20000042"}}));       // id 3
    inv::addProduct(core, formProduct("Hand-typed 3", {{"barcode", "2000000000046"}}));  // id 4
    // Id 4 is taken by the product above; the next id without a code is 5.
    db().execute("UPDATE products SET barcode = '20000059' WHERE id = 3");
    // Products 3 and 4 now hold both in-store forms of id 5: 2000005 with check digit 9 (6 + 15 =
    // 21) and 200000000005 with check digit 3 (2 + 15 = 17). The next insert without a code
    // therefore finds neither form free.
    db().execute("UPDATE products SET barcode = '2000000000053' WHERE id = 4");
    const std::int64_t id5 = inv::addProduct(core, formProduct("No code either"));
    ASSERT_EQ(id5, 5);
    const std::string code = product(id5)["barcode"];
    EXPECT_NE(code, "20000059");
    EXPECT_NE(code, "2000000000053");
    // The random code cannot be predicted, so the test checks its properties: it reads as EAN-13,
    // it is neither of the taken codes, and exactly one product carries it.
    EXPECT_EQ(inv::detectBarcodeFormat(code).format, "EAN-13");
    EXPECT_EQ(db().queryOne("SELECT COUNT(*) AS n FROM products WHERE barcode = ?",
                            json::array({code}))["n"],
              1);
}

TEST_F(Catalogue, IdsFromOneHundredThousandGetAnEan13InStoreCode) {
    // SQLite gives an AUTOINCREMENT table the id after the one kept in sqlite_sequence, so 99999
    // here makes the next product 100000. That row may not exist before the first insert, so the
    // update is followed by an insert that acts only when it is absent.
    db().execute("UPDATE sqlite_sequence SET seq = 99999 WHERE name = 'products'");
    db().execute(
        "INSERT INTO sqlite_sequence (name, seq) SELECT 'products', 99999 WHERE NOT EXISTS "
        "(SELECT 1 FROM sqlite_sequence WHERE name = 'products')");
    const std::int64_t id = inv::addProduct(core, formProduct("Lakh item"));
    ASSERT_EQ(id, 100000);
    // The code is 200000100000 plus a check digit. The 2 and the 1 both stand at places of weight
    // 1, so the sum is 3 and the check digit 7.
    EXPECT_EQ(product(id)["barcode"], "2000001000007");
    EXPECT_EQ(product(id)["barcode_format"], "EAN-13");
}

TEST_F(Catalogue, DuplicateBarcodeFailsWithTheUniqueErrorAndWritesNothing) {
    const std::int64_t a = inv::addProduct(core, formProduct("A", {{"barcode", "123"}}));
    const std::int64_t b = inv::addProduct(core, formProduct("B", {{"barcode", "456"}}));
    const auto before = count();
    // The leading space matters: the code is trimmed before it is stored, so " 123" collides with
    // A's "123". Untrimmed, the two texts would differ and the unique index would accept both.
    const std::string duplicate = svtest::errorOf([&] {
        inv::addProduct(core, formProduct("C", {{"barcode", " 123"}}));
    });
    // The word comes from SQLite's own message for a broken unique index, so the engine's error
    // reaches the caller with its text intact.
    EXPECT_NE(duplicate.find("UNIQUE"), std::string::npos) << duplicate;
    EXPECT_EQ(count(), before);
    // An edit meets the same index as an insert. The failed statement changes nothing, so B keeps
    // 456.
    EXPECT_THROW(inv::updateProduct(core, b, {{"barcode", "123"}}), sv::Error);
    EXPECT_EQ(product(b)["barcode"], "456");
    EXPECT_EQ(product(a)["barcode"], "123");
}

TEST_F(Catalogue, UpdateWritesOnlyListedFieldsInRecordOrder) {
    const std::int64_t id = inv::addProduct(core, formProduct("Soap"));
    // An old, fixed time makes a later write visible. Comparing with the time of the insert could
    // miss it, as both may fall within the same second.
    db().execute("UPDATE products SET updated_at = '2000-01-01 00:00:00' WHERE id = ?",
                 json::array({id}));
    // Drops the request raised by the insert, so that the check after the empty edit sees only
    // what that edit did.
    core.takeSaveRequest();

    // Only id and created_at: nothing is written, updated_at untouched, no save asked for.
    inv::updateProduct(core, id, {{"id", 7}, {"created_at", "1999-01-01 00:00:00"}});
    EXPECT_EQ(product(id)["updated_at"], "2000-01-01 00:00:00");
    EXPECT_FALSE(core.takeSaveRequest());

    // Stock is set directly and leaves no adjustment row; unknown keys are ignored.
    inv::updateProduct(core, id,
                       {{"stock_quantity", 3},
                        {"selling_price", 21.5},
                        {"name", "Soap Bar"},
                        {"selling_price_1", 99},
                        {"segment", "x"}});
    const json row = product(id);
    EXPECT_EQ(row["stock_quantity"], 3);
    EXPECT_EQ(row["selling_price"], 21.5);
    EXPECT_EQ(row["name"], "Soap Bar");
    // The column exists, as the row returns it, but it is not among the fields an update writes.
    // The 99 that was sent is dropped and the stored 0 stays.
    EXPECT_EQ(row["selling_price_1"], 0.0);
    EXPECT_NE(row["updated_at"], "2000-01-01 00:00:00");
    EXPECT_EQ(db().queryOne("SELECT COUNT(*) AS n FROM stock_adjustments")["n"], 0);

    // A later key of the same column cannot occur in a record; order only matters between
    // columns, which the statement keeps (proved by the engine accepting any order).
    inv::updateProduct(core, id,
                       {{"uom", "BOX"}, {"barcode", "X-1"}, {"barcode_format", "CODE128"}});
    EXPECT_EQ(product(id)["barcode"], "X-1");
    EXPECT_EQ(product(id)["uom"], "BOX");
}

TEST_F(Catalogue, DeleteSucceedsEvenWhenBillLinesReferToTheProduct) {
    const std::int64_t id = inv::addProduct(core, formProduct("Gone"));
    // The first bill of a new database gets id 1, which the bill line below names as its bill_id.
    db().execute("INSERT INTO bills (bill_number) VALUES ('BILL-00001')");
    db().execute(
        "INSERT INTO bill_items (bill_id, product_id, product_name, total) VALUES (1, ?, 'Gone', "
        "5)",
        json::array({id}));
    inv::deleteProduct(core, id);
    EXPECT_TRUE(product(id).is_null());
    // The bill line keeps the id of a product that no longer has a row, so code that reads old
    // bills must expect a product_id that leads nowhere.
    EXPECT_EQ(db().queryOne("SELECT product_id FROM bill_items")["product_id"], id);
}

TEST_F(Catalogue, LowStockIsInclusiveAndSkipsNegativeStock) {
    const struct {
        const char* name;
        int stock;
        int reorder;
    } rows[] = {{"At point", 5, 5},  {"Above", 6, 5}, {"Empty", 0, 5},
                {"Negative", -1, 5}, {"Low", 2, 5},   {"Zero point", 0, 0}};
    for (const auto& r : rows)
        inv::addProduct(
            core, formProduct(r.name, {{"stock_quantity", r.stock}, {"reorder_point", r.reorder}}));
    json names = json::array();
    for (const auto& p : inv::getLowStockProducts(core)) names.push_back(p["name"]);
    // A product is listed when its stock is at least 0 and at most its reorder point: 5 of 5 and 0
    // of 0 are in, 6 of 5 and -1 are out. The list runs from the lowest stock up.
    EXPECT_EQ(names, json::parse(R"(["Empty","Zero point","Low","At point"])"));
    EXPECT_EQ(call("getLowStockProducts", json::array())["result"].size(), 4u);
}

TEST_F(Catalogue, LowStockLimitKeepsTheLowestFirst) {
    // The stocks are inserted out of order, so the sorted answer cannot come from insertion order.
    // The highest, 4, is still below the reorder point of 5, so all five products are low.
    for (int stock : {3, 0, 2, 1, 4})
        inv::addProduct(core, formProduct("Stock " + std::to_string(stock),
                                          {{"stock_quantity", stock}, {"reorder_point", 5}}));
    // A limit of 0 or below must give an empty list, although SQLite itself reads a negative LIMIT
    // as no limit. Null and a left-out argument both mean the whole list, the same as a 9 that
    // exceeds the five rows.
    const struct {
        json args;
        json names;
    } cases[] = {
        {json::array({2}), json::parse(R"(["Stock 0","Stock 1"])")},
        {json::array({0}), json::array()},
        {json::array({-3}), json::array()},
        {json::array({9}), json::parse(R"(["Stock 0","Stock 1","Stock 2","Stock 3","Stock 4"])")},
        {json::array({nullptr}),
         json::parse(R"(["Stock 0","Stock 1","Stock 2","Stock 3","Stock 4"])")},
        {json::array(), json::parse(R"(["Stock 0","Stock 1","Stock 2","Stock 3","Stock 4"])")},
    };
    for (const auto& c : cases) {
        const json answer = call("getLowStockProducts", c.args);
        json names = json::array();
        for (const auto& p : answer["result"]) names.push_back(p["name"]);
        EXPECT_EQ(names, c.names) << c.args.dump();
    }
}

TEST_F(Catalogue, SearchMatchesNameBarcodeAndShortNameAndStopsAtFifty) {
    for (int i = 0; i < 60; ++i) {
        char name[32];
        // Two digits with a leading zero make the order by name equal the order by number, which
        // the checks on fixed positions below need.
        std::snprintf(name, sizeof name, "Rice %02d", i);
        inv::addProduct(core, formProduct(name));
    }
    inv::addProduct(core, formProduct("Atta", {{"short_name", "WHEAT-RICE"}}));
    inv::addProduct(core, formProduct("Zz last", {{"barcode", "RICE-99"}}));
    inv::addProduct(core, formProduct("Dal 100%", {{"barcode", "D_1"}}));

    const json hits = inv::searchProducts(core, "rice");
    // Sixty names, one short name and one barcode contain the text, 62 rows in all, and the search
    // cuts them at 50. Atta takes place 0, so Rice 00 stands at 1 and Rice 48 at 49.
    ASSERT_EQ(hits.size(), 50u);
    EXPECT_EQ(hits[0]["name"], "Atta");  // short name, case-insensitive, ordered by name
    EXPECT_EQ(hits[1]["name"], "Rice 00");
    EXPECT_EQ(hits[49]["name"], "Rice 48");
    // A barcode lookup through search finds the product only when it is among the 50.
    bool found = false;
    for (const auto& h : hits) found = found || h["barcode"] == "RICE-99";
    EXPECT_FALSE(found);
    // The same product comes back once the text is narrow enough, so the limit had hidden it and
    // not a failure to match barcodes.
    EXPECT_EQ(inv::searchProducts(core, "RICE-99").size(), 1u);

    // "%" and "_" are wildcards: "_1" matches D_1 and every code with a character before 1.
    EXPECT_EQ(inv::searchProducts(core, "100%")[0]["name"], "Dal 100%");
    EXPECT_EQ(inv::searchProducts(core, "no such thing").size(), 0u);
}

TEST_F(Catalogue, CategoriesAndQuickAddThroughTheRegistry) {
    inv::addProduct(core, formProduct("B", {{"category", "Snacks"}, {"is_quick_add", 1}}));
    inv::addProduct(core, formProduct("A", {{"category", "Apparel"}, {"is_quick_add", 1}}));
    inv::addProduct(core, formProduct("C", {{"category", "Snacks"}}));
    json noCategory = formProduct("D");
    noCategory["category"] = nullptr;
    inv::addProduct(core, noCategory);
    // Snacks is on two products but listed once, the names come sorted, and the product whose
    // category is null adds no entry.
    EXPECT_EQ(call("getProductCategories", json::array())["result"],
              json::parse(R"(["Apparel","Snacks"])"));
    const json quick = call("getQuickAddProducts", json::array())["result"];
    ASSERT_EQ(quick.size(), 2u);
    // A was inserted after B, so its first place shows the order by name. C and D keep the form's
    // is_quick_add of 0 and stay out.
    EXPECT_EQ(quick[0]["name"], "A");
    EXPECT_EQ(call("getAllProducts", json::array())["result"].size(), 4u);
    // The optional argument limits the list after sorting: of A, B, C and D, the first two by name
    // remain.
    const json firstTwo = call("getAllProducts", json::array({2}))["result"];
    ASSERT_EQ(firstTwo.size(), 2u);
    EXPECT_EQ(firstTwo[0]["name"], "A");
    EXPECT_EQ(firstTwo[1]["name"], "B");

    const json added = call("addProduct", json::array({formProduct("E")}));
    ASSERT_TRUE(added["ok"]) << added.dump();
    EXPECT_TRUE(added["save"]);
    // The inner braces hold a key and value pair, which the JSON library turns into an object, so
    // the arguments are the new id followed by {"name":"E2"}.
    const json upd = call("updateProduct", json::array({added["result"], {{"name", "E2"}}}));
    EXPECT_TRUE(upd["ok"]);
    EXPECT_EQ(product(added["result"])["name"], "E2");
    EXPECT_TRUE(call("deleteProduct", json::array({added["result"]}))["ok"]);
    EXPECT_TRUE(product(added["result"]).is_null());
}

// A short code can sit inside more codes than a search returns; the exact look-up still finds it.
TEST_F(Catalogue, ExactBarcodeLookupFindsACodeBeyondTheSearchLimit) {
    // Names A100 to A159 sort before "Z last by name", and each of their codes contains 123456.
    // The exact match is therefore the 61st row by name and falls outside the 50.
    for (int i = 0; i < 60; ++i)
        inv::addProduct(core, formProduct("A" + std::to_string(100 + i),
                                          {{"barcode", "123456" + std::to_string(100 + i)}}));
    inv::addProduct(core, formProduct("Z last by name", {{"barcode", "123456"}}));
    const json found = call("searchProducts", json::array({"123456"}))["result"];
    ASSERT_EQ(found.size(), 50u);
    for (const auto& row : found) EXPECT_NE(row["barcode"], "123456");
    EXPECT_EQ(call("getProductByBarcode", json::array({"123456"}))["result"]["name"],
              "Z last by name");
    // The look-up compares whole codes: 1234567 begins with a stored code but equals none, so the
    // answer is null and not the nearest product.
    EXPECT_TRUE(call("getProductByBarcode", json::array({"1234567"}))["result"].is_null());
}

TEST_F(Catalogue, GeneratedCodeAlreadyOnAProductIsDrawnAgain) {
    // The first draw of seed 7 is put on a product; the operation must skip it.
    sv::SplitMixRandom probe(7);
    // The expected codes are drawn here with the same seed and with the time of the core's own
    // clock, so that the operation can repeat them.
    const std::int64_t nowMs = core.ports().clock->nowUtcSeconds() * 1000;
    const std::string first = inv::generateBarcode("EAN-13", probe, nowMs);
    const std::string second = inv::generateBarcode("EAN-13", probe, nowMs);
    inv::addProduct(core, formProduct("Holder", {{"barcode", first}}));

    // Seeded right before the call, so that nothing done while inserting the holder can use up a
    // draw and shift the sequence.
    core.ports().random->seed(7);
    EXPECT_EQ(call("generateBarcode", json::array({"EAN-13"}))["result"], second);

    // Every draw taken: the operation says so rather than handing out a duplicate.
    sv::SplitMixRandom all(9);
    // Ten codes go on products because the operation stops after ten attempts. With one fewer, the
    // tenth draw would be free and the call would succeed.
    for (int i = 0; i < 10; ++i)
        inv::addProduct(core,
                        formProduct("Taken " + std::to_string(i),
                                    {{"barcode", inv::generateBarcode("EAN-8", all, nowMs)}}));
    core.ports().random->seed(9);
    EXPECT_EQ(call("generateBarcode", json::array({"EAN-8"}))["error"],
              "Failed to generate unique barcode after 10 attempts");
}

}  // namespace

TEST_F(Catalogue, InventoryListCarriesTheListColumnsOfEveryProductByName) {
    // Written by SQL because addProduct would give Atta an in-store code; this way the list is
    // also checked with a null barcode, brand and image key.
    db().execute(
        "INSERT INTO products (name, brand, barcode, category, selling_price, stock_quantity, "
        "image_key) VALUES ('Tea', 'Tata', '8901', 'Grocery', 120.5, 7, 'img-1'), ('Atta', NULL, "
        "NULL, 'Grocery', 300, 0, NULL)");
    const json list = call("getInventoryList", json::array())["result"];
    const json all = call("getAllProducts", json::array())["result"];
    // Rows are paired by position below, so the sizes must agree before anything is indexed, and
    // both operations have to sort alike.
    ASSERT_EQ(list["rows"].size(), all.size());
    // Each row holds, column for column, what the full record holds.
    for (std::size_t r = 0; r < all.size(); ++r)
        for (std::size_t c = 0; c < list["columns"].size(); ++c) {
            // The list names its columns once and sends each row as a bare array, so the place in
            // "columns" is the sole link between a value and its field.
            const std::string column = list["columns"][c];
            EXPECT_EQ(list["rows"][r][c], all[r][column]) << column << " of row " << r;
        }
    EXPECT_EQ(list["rows"][0][1], "Atta");
}
