// Suppliers: the active list with the GSTIN read from the older column when the newer is empty,
// a phone that belongs to one supplier only (a removed one too), and edits of the fixed fields.
#include <string>

#include "stock_room_fixture.h"

namespace {

using sv::json;

// Empty on purpose: it gives these cases a suite name of their own while ok, refusal and
// stockRoomRows come from StockRoomDb.
class Suppliers : public svtest::StockRoomDb {};

// Zenith is added before Acme so that the order by name differs from the order of insertion.
TEST_F(Suppliers, AddFillsTheDefaultsAndTheListHoldsActiveOnesByName) {
    ok("addSupplier", json::array({{{"name", "Zenith Foods"}, {"phone", "9845011111"}}}));
    ok("addSupplier", json::array({{{"name", "Acme Traders"},
                                    {"phone", "9845022222"},
                                    {"contact_person", "Meera"},
                                    {"email", "orders@acme.example"},
                                    {"address", "12 Market Road"},
                                    {"gstin", "29ABCDE1234F1Z5"}}}));
    // is_active can be given when adding, so this row is stored but must stay out of the active
    // list.
    ok("addSupplier",
       json::array({{{"name", "Dormant Co"}, {"phone", "9845033333"}, {"is_active", 0}}}));

    // Reads the table itself, in order of insertion, so the check does not lean on
    // getActiveSuppliers.
    const json stored = db().query(
        "SELECT name, contact_person, phone, email, address, gstin, gst_number, is_active "
        "FROM suppliers ORDER BY id");
    // Optional text left out of the call is stored as an empty string, while gst_number, which
    // addSupplier does not fill, stays null.
    EXPECT_EQ(stored, json::parse(R"([
        {"name":"Zenith Foods","contact_person":"","phone":"9845011111","email":"","address":"",
         "gstin":"","gst_number":null,"is_active":1},
        {"name":"Acme Traders","contact_person":"Meera","phone":"9845022222",
         "email":"orders@acme.example","address":"12 Market Road","gstin":"29ABCDE1234F1Z5",
         "gst_number":null,"is_active":1},
        {"name":"Dormant Co","contact_person":"","phone":"9845033333","email":"","address":"",
         "gstin":"","gst_number":null,"is_active":0}])"));

    const json active = ok("getActiveSuppliers", json::array());
    ASSERT_EQ(active.size(), 2u);
    EXPECT_EQ(active[0]["name"], "Acme Traders");
    EXPECT_EQ(active[1]["name"], "Zenith Foods");
}

TEST_F(Suppliers, APhoneAlreadyHeldIsRefusedNamingItsSupplier) {
    // Rows go in directly, so the setup does not depend on the phone check being tested. Old Co is
    // inactive, yet its number must still count as taken.
    const std::int64_t acme = addSupplierRow("Acme Traders", "9845011111");
    addSupplierRow("Old Co", "9845022222", 0);
    const std::int64_t zenith = addSupplierRow("Zenith Foods", "9845033333");
    // The arguments of updateSupplier are the id and then the fields. An edit may leave name or
    // phone out, as a later case does, but a phone given as empty is refused just as a missing one
    // is by addSupplier.
    const struct {
        const char* op;
        json args;
        const char* error;
    } cases[] = {
        {"addSupplier", json::array({{{"name", "New Co"}, {"phone", "9845011111"}}}),
         "Phone 9845011111 is already registered to Acme Traders"},
        {"addSupplier", json::array({{{"name", "New Co"}, {"phone", "9845022222"}}}),
         "Phone 9845022222 is already registered to the removed supplier Old Co"},
        {"updateSupplier", json::array({zenith, {{"name", "Zenith"}, {"phone", "9845011111"}}}),
         "Phone 9845011111 is already registered to Acme Traders"},
        {"addSupplier", json::array({{{"name", "  "}, {"phone", "9845044444"}}}),
         "Name and phone are required"},
        {"addSupplier", json::array({{{"name", "New Co"}}}), "Name and phone are required"},
        {"updateSupplier", json::array({acme, {{"phone", ""}}}), "Name and phone are required"},
        {"addSupplier", json::array({{{"name", "New Co"}, {"phone", 9845044444}}}),
         "The supplier's phone must be text"},
    };
    // Taken once, after the setup, so every refusal is compared with the same untouched state.
    const json before = stockRoomRows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        // If the operation is wrongly accepted, refusal returns "(accepted)", which matches none
        // of the expected messages.
        EXPECT_EQ(refusal(c.op, c.args), c.error);
        EXPECT_EQ(stockRoomRows(), before);
    }
    // A supplier keeps its own number through an edit.
    ok("updateSupplier", json::array({acme, {{"phone", "9845011111"}, {"name", "Acme Ltd"}}}));
    // The new name proves the edit was carried out, so the phone check must leave out the row
    // being edited.
    EXPECT_EQ(db().queryOne("SELECT name FROM suppliers WHERE id = ?", json::array({acme}))["name"],
              "Acme Ltd");
}

// Each case sets both columns, reads the supplier through the list, saves that row back and then
// looks at what was stored.
TEST_F(Suppliers, TheGstinFallsBackToTheOlderColumnAndSavingWritesItIntoTheNewOne) {
    // Null and empty both count as no GSTIN. When neither column has one, the list must show an
    // empty string and not null.
    const struct {
        json gstin;
        json gstNumber;
        const char* shown;
    } cases[] = {
        {"29ABCDE1234F1Z5", "27PQRST6789K1Z2", "29ABCDE1234F1Z5"},
        {"", "27PQRST6789K1Z2", "27PQRST6789K1Z2"},
        {nullptr, "27PQRST6789K1Z2", "27PQRST6789K1Z2"},
        {nullptr, "", ""},
        {nullptr, nullptr, ""},
    };
    // Suppliers from earlier rounds stay in the table, so the counter keeps each phone unique: the
    // first round gives 98450 followed by 10001, that is 9845010001.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gstin.dump() + " / " + c.gstNumber.dump());
        ++n;
        const std::int64_t id =
            addSupplierRow("Supplier " + std::to_string(n), "98450" + std::to_string(10000 + n));
        // Written past the operations, since a row with only the older column filled cannot be
        // made through addSupplier here.
        db().execute("UPDATE suppliers SET gstin = ?, gst_number = ? WHERE id = ?",
                     json::array({c.gstin, c.gstNumber, id}));
        // Stays null unless the list holds the supplier, which the assertion after the loop relies
        // on.
        json shown;
        for (const auto& row : ok("getActiveSuppliers", json::array()))
            if (row["id"] == id) shown = row;
        ASSERT_FALSE(shown.is_null());
        EXPECT_EQ(shown["gstin"], c.shown);

        // The edit form sends the row it was given back.
        ok("updateSupplier", json::array({id, shown}));
        const json stored = db().queryOne("SELECT gstin, gst_number FROM suppliers WHERE id = ?",
                                          json::array({id}));
        // In the second case gstin was empty, so the save moves 27PQRST6789K1Z2 into it. When both
        // were null, an empty string is stored.
        EXPECT_EQ(stored["gstin"], c.shown);
        EXPECT_EQ(stored["gst_number"], c.gstNumber);  // never written
    }
}

TEST_F(Suppliers, UpdateWritesOnlyTheSupplierFieldsAndDeactivateKeepsTheRow) {
    const std::int64_t id = addSupplierRow("Acme Traders", "9845011111");
    const json before = db().queryOne("SELECT * FROM suppliers WHERE id = ?", json::array({id}));
    core.takeSaveRequest();
    // Neither key is a field that updateSupplier writes, so the call succeeds, changes nothing and
    // must not ask for a save.
    const json none =
        call("updateSupplier", json::array({id, {{"gst_number", "X"}, {"created_at", "then"}}}));
    EXPECT_EQ(none["ok"], true);
    EXPECT_EQ(none["save"], false);

    // Mixes two editable fields with id and updated_at, which must be passed over without refusing
    // the edit.
    ok("updateSupplier", json::array({id,
                                      {{"id", 77},
                                       {"contact_person", "Meera"},
                                       {"updated_at", "2000-01-01 00:00:00"},
                                       {"address", "Shop 4, Main Road"}}}));
    // Comparing the whole row, not just the two edited fields, shows that the sent id 77 and
    // updated_at had no effect.
    json want = before;
    want["contact_person"] = "Meera";
    want["address"] = "Shop 4, Main Road";
    EXPECT_EQ(db().queryOne("SELECT * FROM suppliers WHERE id = ?", json::array({id})), want);

    // Deactivating empties the list but must leave the row, whose phone still counts as taken.
    ok("deactivateSupplier", json::array({id}));
    EXPECT_EQ(ok("getActiveSuppliers", json::array()), json::array());
    EXPECT_EQ(db().queryOne("SELECT is_active FROM suppliers WHERE id = ?",
                            json::array({id}))["is_active"],
              0);
}

}  // namespace
