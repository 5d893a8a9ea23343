// The audit trail: rows are only ever appended (only the factory reset empties it), a setting that
// really changes leaves a row with secrets masked, and the owner reads it a page at a time.
#include <string>
#include <vector>

#include "customer_fixture.h"
#include "data/audit.h"
#include "data/demo_store.h"
#include "data/settings.h"
#include "data/wipe.h"

namespace {

using sv::json;

// Rows get into the trail in two ways here: through sv::writeAudit and the operations, as in use,
// or through addRow when a test needs a stamp of its own. Tests compare whole snapshots from
// rows(), so a change to any column shows. The refusals come from triggers in the database, which
// is why they are provoked with plain SQL.
class AuditTrail : public svtest::CustomerDb {
  protected:
    // Looks the user up by role so that tests do not depend on the seeded ids; the lowest id is
    // taken if several share the role.
    std::int64_t userId(const std::string& role) {
        return db()
            .queryOne("SELECT id FROM users WHERE role = ? ORDER BY id LIMIT 1",
                      json::array({role}))["id"]
            .get<std::int64_t>();
    }
    // Inserts past writeAudit to set created_at by hand. The stamp is UTC, which the date filters
    // later turn into local days.
    void addRow(const std::string& user, const std::string& action, const std::string& details,
                const std::string& at) {
        db().execute(
            "INSERT INTO audit_log (user_id, action, details, created_at) VALUES (?, ?, ?, ?)",
            json::array({user, action, details, at}));
    }
    json rows() { return db().query("SELECT * FROM audit_log ORDER BY id"); }
    // The error of running one statement, or "(no error)".
    std::string refusal(const std::string& sql) {
        return svtest::errorOf([&] { db().execute(sql); });
    }
};

TEST_F(AuditTrail, RowsCanBeAddedButNeverChangedOrRemoved) {
    sv::writeAudit(core, 1, "BACKUP", "Backup written");
    sv::writeAudit(core, "SYSTEM", "CREATE_BILL", "Bill #BILL-00001 generated");
    const json before = rows();
    // REPLACE needs a guard of its own: SQLite removes the conflicting row without firing delete
    // triggers unless recursive triggers are switched on, so the other two guards would miss it.
    // The upsert in the last case turns into an UPDATE and is caught there.
    const struct {
        const char* sql;
        const char* error;
    } cases[] = {
        {"UPDATE audit_log SET details = 'nothing happened' WHERE id = 1",
         "Audit log entries cannot be changed"},
        {"UPDATE audit_log SET created_at = '2000-01-01 00:00:00'",
         "Audit log entries cannot be changed"},
        {"DELETE FROM audit_log WHERE id = 2", "Audit log entries cannot be deleted"},
        {"DELETE FROM audit_log", "Audit log entries cannot be deleted"},
        {"INSERT OR REPLACE INTO audit_log (id, user_id, action, details) VALUES (1, 'x', 'y', "
         "'z')",
         "Audit log entries cannot be changed"},
        {"INSERT INTO audit_log (id, user_id, action) VALUES (2, 'x', 'y') ON CONFLICT (id) DO "
         "UPDATE SET details = 'z'",
         "Audit log entries cannot be changed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(refusal(c.sql), c.error);
        // Compared after each statement, so a failure names the one that got through.
        EXPECT_EQ(rows(), before);
    }
    // Appending still works.
    sv::writeAudit(core, 2, "RESTORE", "Restored");
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(AuditTrail, AnImageOfAnEarlierReleaseGetsTheGuardsWhenOpened) {
    sv::writeAudit(core, 1, "BACKUP", "kept");
    // Dropping the three guards and the index gives the database the form it had before they were
    // introduced.
    db().execScript(
        "DROP TRIGGER audit_log_no_update; DROP TRIGGER audit_log_no_delete; DROP TRIGGER "
        "audit_log_no_replace; DROP INDEX idx_audit_log_action");
    // Proves that the guards are really gone, and also rewrites the detail from "kept" to
    // "changed". The image exported next carries that edit.
    ASSERT_EQ(refusal("UPDATE audit_log SET details = 'changed'"), "(no error)");
    const sv::Bytes image = db().exportImage();

    svtest::Core reopened;
    // Opening is the step that puts the missing guards and the index in place; the checks below
    // use the reopened database and never the first one.
    sv::openStoredDatabase(reopened, image);
    EXPECT_EQ(svtest::errorOf([&] { reopened.db().execute("DELETE FROM audit_log"); }),
              "Audit log entries cannot be deleted");
    EXPECT_EQ(svtest::errorOf([&] { reopened.db().execute("UPDATE audit_log SET action = 'x'"); }),
              "Audit log entries cannot be changed");
    EXPECT_FALSE(
        reopened.db()
            .queryOne("SELECT 1 AS n FROM sqlite_master WHERE name = 'idx_audit_log_action'")
            .is_null());
    // Existing rows are taken over as found: the edit made before the export is still there, and
    // the refused DELETE left the row alone.
    EXPECT_EQ(reopened.db().queryOne("SELECT details FROM audit_log")["details"], "changed");
}

TEST_F(AuditTrail, OnlyTheFactoryResetWipeTakesTheTrail) {
    // nextId is the id given to the row written after the wipe. Two rows go in before it, so a
    // kept trail continues at 3, while the factory reset restarts the numbering at 1 as well as
    // emptying the table.
    const struct {
        const char* name;
        const char* args;
        std::size_t rowsAfter;
        std::int64_t nextId;
    } cases[] = {
        {"remove all data", "[]", 2, 3},
        {"remove all data, said plainly", "[false]", 2, 3},
        {"factory reset", "[true]", 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svtest::Core fresh;
        sv::createDatabase(fresh, false);
        sv::writeAudit(fresh, 1, "POPULATE_DEMO", "Demo store");
        sv::writeAudit(fresh, 1, "SETTING_CHANGED", "Setting x changed");
        const json answer = json::parse(sv::operations().call(fresh, "wipeBusinessData", c.args));
        ASSERT_EQ(answer["ok"], true) << answer.dump();
        EXPECT_EQ(answer["save"], true);
        // Read before the next write, so it shows what the wipe itself left. The wipe adds no row
        // of its own.
        EXPECT_EQ(fresh.db().query("SELECT id FROM audit_log").size(), c.rowsAfter);
        sv::writeAudit(fresh, 1, "FACTORY_RESET", "after");
        EXPECT_EQ(fresh.db().queryOne("SELECT MAX(id) AS id FROM audit_log")["id"], c.nextId);
        // The guards are back after the reset's own delete.
        EXPECT_EQ(svtest::errorOf([&] { fresh.db().execute("DELETE FROM audit_log"); }),
                  "Audit log entries cannot be deleted");
    }
    // Text is refused instead of being taken as true, since a misread argument would decide
    // whether the trail is lost.
    EXPECT_EQ(json::parse(sv::operations().call(core, "wipeBusinessData", "[\"yes\"]"))["error"],
              "Whether the audit trail goes too must be true or false");
}

TEST_F(AuditTrail, AFailedFactoryResetKeepsTheTrailAndItsGuards) {
    sv::writeAudit(core, 1, "BACKUP", "kept");
    // Makes the wipe fail at the suppliers. The supplier row is needed because SQLite fires a
    // delete trigger once for each row, so on an empty table it would stay silent.
    db().execScript(
        "CREATE TRIGGER keep BEFORE DELETE ON suppliers BEGIN SELECT RAISE(ABORT, 'locked'); END; "
        "INSERT INTO suppliers (name, phone) VALUES ('Acme', '9000000001');");
    EXPECT_EQ(svtest::errorOf([&] { sv::wipeBusinessData(core, true); }), "locked");
    // The wipe is all or nothing: a failure in another table must bring back the trail and also
    // the guards lifted for the reset.
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(refusal("DELETE FROM audit_log"), "Audit log entries cannot be deleted");
}

TEST_F(AuditTrail, TheDemoGeneratorKeepsTheTrail) {
    sv::writeAudit(core, 1, "POPULATE_DEMO", "first");
    sv::generateDemoStore(core, 5);
    const json first = rows();
    ASSERT_GT(first.size(), 1u);
    sv::generateDemoStore(core, 6);
    const json second = rows();
    // A strict comparison, for two reasons: the second run must add rows of its own, and the loop
    // below may then index second by first's positions without running past the end.
    ASSERT_GT(second.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i], first[i]);
}

TEST_F(AuditTrail, ASettingThatReallyChangesLeavesOneRowWithSecretsMasked) {
    // 222 characters: a prefix of 22 and 200 letters, well beyond the 80 that a logged value may
    // keep.
    const std::string logo = "data:image/png;base64," + std::string(200, 'A');
    // The order matters, as each old value is what an earlier case stored. The store name is
    // trimmed and gets its prefix before the comparison, so the padded spelling counts as no
    // change. For secret keys both sides are masked, from the first write on. The line break in
    // the address becomes a space, which keeps the detail on one line.
    const struct {
        const char* key;
        std::string value;
        json user;
        const char* details;  // null: no row
    } cases[] = {
        {"daily_report_time", "21:00", 1,
         R"(Setting daily_report_time changed from "" to "21:00")"},
        {"daily_report_time", "21:00", 1, nullptr},
        {"daily_report_time", "20:30", 2,
         R"(Setting daily_report_time changed from "21:00" to "20:30")"},
        {"store_name", "Corner Shop", 1,
         R"(Setting store_name changed from "ZNT Storvane" to "ZNT Corner Shop")"},
        // Stored as "ZNT Corner Shop" again: nothing changed.
        {"store_name", "  ZNT Corner Shop ", 1, nullptr},
        {"ai_api_key", "sk-live-123", 1, R"(Setting ai_api_key changed from "••••" to "••••")"},
        {"ai_api_key", "sk-live-456", 1, R"(Setting ai_api_key changed from "••••" to "••••")"},
        {"smtp_password", "hunter2", 1, R"(Setting smtp_password changed from "••••" to "••••")"},
        {"sync_token", "tok", "SYSTEM", R"(Setting sync_token changed from "••••" to "••••")"},
        {"store_address", "12 MG Road\nBengaluru", 1,
         R"(Setting store_address changed from "" to "12 MG Road Bengaluru")"},
        {"store_logo_path", logo, 1, nullptr},  // checked below: cut short
    };
    std::size_t expected = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        const std::int64_t before = count("audit_log");
        sv::setSetting(core, c.key, c.value, c.user);
        // Skipped here because its null details would be read as "no row" although a row is
        // written. Its text depends on logo and is checked after the loop.
        if (std::string(c.key) == "store_logo_path") continue;
        if (!c.details) {
            EXPECT_EQ(count("audit_log"), before);
            continue;
        }
        ++expected;
        ASSERT_EQ(count("audit_log"), before + 1);
        const json row = db().queryOne(
            "SELECT user_id, action, details, created_at FROM audit_log ORDER BY id DESC LIMIT 1");
        EXPECT_EQ(row["action"], "SETTING_CHANGED");
        EXPECT_EQ(row["details"], c.details);
        // The column holds text, so the number 1 and the name "SYSTEM" go through the same
        // conversion before they are compared.
        EXPECT_EQ(row["user_id"], sv::auditUserIdText(c.user));
        // The stamp comes from the core's fixed clock and is in UTC, so it is the same for each
        // row.
        EXPECT_EQ(row["created_at"], "2024-06-10 06:13:20");
    }
    const json last = db().queryOne("SELECT details FROM audit_log ORDER BY id DESC LIMIT 1");
    // The logo was the last case, so its row is the newest. The value is cut after 80 characters
    // and an ellipsis marks the cut.
    EXPECT_EQ(last["details"],
              R"(Setting store_logo_path changed from "" to ")" + logo.substr(0, 80) + "…\"");
    // No secret anywhere in the trail.
    for (const char* secret : {"sk-live", "hunter2", "tok\""})
        EXPECT_EQ(db().queryOne("SELECT COUNT(*) AS n FROM audit_log WHERE instr(details, ?) > 0",
                                json::array({secret}))["n"],
                  0)
            << secret;
    // Eight cases with details and the logo make nine rows, so neither the setup nor an unchanged
    // setting added one. The search above looks for tok with its closing quote because the key
    // name sync_token contains tok itself.
    EXPECT_EQ(count("audit_log"), static_cast<std::int64_t>(expected + 1));
}

// The function sees the key and not the value, and ignores case. A new setting that holds a secret
// therefore needs a telling word such as token, password, secret or api_key in its name.
TEST_F(AuditTrail, SecretKeysAreToldByTheirNames) {
    const struct {
        const char* key;
        bool secret;
    } cases[] = {
        {"ai_api_key", true},      {"AI_API_KEY", true},   {"whatsapp_token", true},
        {"smtp_password", true},   {"totp_secret", true},  {"backup_passwd", true},
        {"gateway_apikey", true},  {"store_name", false},  {"gstin", false},
        {"label_show_mrp", false}, {"ai_endpoint", false}, {"store_logo_path", false},
    };
    for (const auto& c : cases) EXPECT_EQ(sv::isSecretSettingKey(c.key), c.secret) << c.key;
}

// The reader over a small trail whose stamps straddle local midnight (Kolkata is UTC+5:30).
class AuditReader : public AuditTrail {
  protected:
    void SetUp() override {
        // The base class has to set up first, as the lookups below read its users.
        AuditTrail::SetUp();
        owner = userId("SUPERADMIN");
        admin = userId("ADMIN");
        // Rows 2 and 3 are out of time order on purpose: row 3 is stamped twenty minutes before
        // row 2. A listing by id and a listing by time would therefore differ.
        addRow("SYSTEM", "CREATE_BILL", "Bill #BILL-00001 generated successfully. Total: ₹100.00.",
               "2024-06-08 10:00:00");  // 1: local 8 June 15:30
        addRow(std::to_string(owner), "VOID_BILL",
               "Bill BILL-00001 voided. Amount: ₹100.00. Reason: 50% off by mistake",
               "2024-06-09 18:40:00");  // 2: local 10 June 00:10
        addRow(std::to_string(admin), "SETTING_CHANGED",
               R"(Setting gstin changed from "" to "29ABX1")",
               "2024-06-09 18:20:00");  // 3: local 9 June 23:50
        addRow("Cashier", "CREATE_BILL", "Bill #BILL-00002 generated successfully. Total: ₹250.00.",
               "2024-06-10 05:00:00");  // 4: local 10 June 10:30
        addRow(std::to_string(owner), "SETTING_CHANGED",
               R"(Setting store_name changed from "ZNT A" to "ZNT B_1")",
               "2024-06-10 06:00:00");  // 5: local 10 June 11:30
        core.takeSaveRequest();         // the trail is in place; a read must ask for no save
    }
    // Reads as the owner and returns the whole answer, so a test can look at the save flag as well
    // as the page.
    json read(const json& filter) { return call("getAuditLog", json::array({owner, filter})); }
    // Rows come as plain arrays in the order of the page's columns, and the id is the first of
    // these.
    static std::vector<std::int64_t> idsOf(const json& page) {
        std::vector<std::int64_t> ids;
        for (const json& row : page["rows"]) ids.push_back(row[0].get<std::int64_t>());
        return ids;
    }

    std::int64_t owner = 0;
    std::int64_t admin = 0;
};

TEST_F(AuditReader, FiltersAndPages) {
    using Ids = std::vector<std::int64_t>;
    // Newest first means by id. A page starts below beforeId, which is itself left out. The total
    // counts all matches, not those on the page, and is given on the first page alone. The
    // searches for "50%" and "B_1" have decoys: left as wildcards, they would also match "250.00"
    // in row 4 and "ABX1" in row 3.
    const struct {
        const char* name;
        json filter;
        Ids ids;
        json total;  // null: a later page, which carries none
    } cases[] = {
        {"everything, newest first", json::object(), {5, 4, 3, 2, 1}, 5},
        {"one kind", {{"kind", "CREATE_BILL"}}, {4, 1}, 2},
        {"a kind nobody wrote", {{"kind", "RESTORE"}}, {}, 0},
        {"one local day takes in the row written before UTC midnight",
         {{"from", "2024-06-10"}, {"to", "2024-06-10"}},
         {5, 4, 2},
         3},
        {"the day before keeps the row of 23:50 local",
         {{"from", "2024-06-09"}, {"to", "2024-06-09"}},
         {3},
         1},
        {"up to a day", {{"to", "2024-06-09"}}, {3, 1}, 2},
        {"from a day", {{"from", "2024-06-09"}}, {5, 4, 3, 2}, 4},
        {"kind and date", {{"kind", "SETTING_CHANGED"}, {"from", "2024-06-10"}}, {5}, 1},
        {"text in the details, any case", {{"search", "bill-0000"}}, {4, 2, 1}, 3},
        {"a percent sign is itself", {{"search", "50%"}}, {2}, 1},
        {"an underscore is itself", {{"search", "B_1"}}, {5}, 1},
        {"the action", {{"search", "void_"}}, {2}, 1},
        {"the user's name", {{"search", "owner"}}, {5, 2}, 2},
        {"a user kept by name", {{"search", "cashier"}}, {4}, 1},
        {"blank search is no search", {{"search", "   "}}, {5, 4, 3, 2, 1}, 5},
        {"search and kind", {{"search", "setting"}, {"kind", "VOID_BILL"}}, {}, 0},
        {"first page", {{"limit", 2}}, {5, 4}, 5},
        {"next page", {{"limit", 2}, {"beforeId", 4}}, {3, 2}, nullptr},
        {"last page", {{"limit", 2}, {"beforeId", 2}}, {1}, nullptr},
        {"a kind's pages", {{"kind", "CREATE_BILL"}, {"limit", 1}}, {4}, 2},
        {"a kind's next page",
         {{"kind", "CREATE_BILL"}, {"limit", 1}, {"beforeId", 4}},
         {1},
         nullptr},
        {"a search's next page", {{"search", "bill"}, {"limit", 1}, {"beforeId", 4}}, {2}, nullptr},
        {"a limit below one reads one", {{"limit", 0}}, {5}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const json answer = read(c.filter);
        ASSERT_EQ(answer["ok"], true) << answer.dump();
        // Reading must not make the host write the database, so no save is asked for.
        EXPECT_EQ(answer["save"], false);
        const json& page = answer["result"];
        EXPECT_EQ(page["columns"],
                  json({"id", "created_at", "user_id", "user_name", "action", "details"}));
        EXPECT_EQ(idsOf(page), c.ids);
        // A missing total becomes null here, which is how the cases mark a later page.
        EXPECT_EQ(page.value("total", json()), c.total);
    }
}

TEST_F(AuditReader, RowsCarryTheUsersNameWhenTheIdIsAUser) {
    // With five rows, newest first, position i holds id 5 - i; the checks below count on that.
    const json page = read(json::object())["result"];
    ASSERT_EQ(page["rows"].size(), 5u);
    EXPECT_EQ(page["rows"][0],
              json({5, "2024-06-10 06:00:00", std::to_string(owner), "Owner", "SETTING_CHANGED",
                    R"(Setting store_name changed from "ZNT A" to "ZNT B_1")"}));
    // Row 3 stores the admin's id as text, and the name is looked up while reading. Where the
    // stored text is not the id of a user, user_name is null and user_id still says who it was.
    EXPECT_EQ(page["rows"][2][3], "Admin");
    EXPECT_EQ(page["rows"][1][3], nullptr);  // "Cashier" is a name, not an id
    EXPECT_EQ(page["rows"][4][3], nullptr);  // SYSTEM
}

TEST_F(AuditReader, OnlyTheOwnerReadsAndBadFiltersAreRefused) {
    // An id that belongs to nobody gets the same answer as a user who is not the owner. An unknown
    // filter field is an error, because ignoring a misspelt one would quietly return more rows
    // than were asked for.
    const struct {
        const char* name;
        json args;
        const char* error;
    } cases[] = {
        {"an admin", json::array({admin, json::object()}), "Only the owner can read the audit log"},
        {"a cashier", json::array({userId("CASHIER"), json::object()}),
         "Only the owner can read the audit log"},
        {"nobody", json::array({999, json::object()}), "Only the owner can read the audit log"},
        {"no viewer", json::array(), "Argument 1 must be a number"},
        {"a date in another form", json::array({owner, {{"from", "10/06/2024"}}}),
         "Dates must be written YYYY-MM-DD"},
        {"a short date", json::array({owner, {{"to", "2024-6-1"}}}),
         "Dates must be written YYYY-MM-DD"},
        {"an unknown field", json::array({owner, {{"sort", "asc"}}}),
         "The audit log filter has no field named sort"},
        {"a kind that is not text", json::array({owner, {{"kind", 3}}}),
         "The audit log filter's kind must be text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole answer, so a refusal is also shown to carry no result.
        EXPECT_EQ(call("getAuditLog", c.args),
                  json({{"ok", false}, {"error", c.error}, {"save", false}}));
    }
}

// A range wider than the sorted-range limit pages from the ids downwards: same rows either way.
TEST_F(AuditReader, WideAndNarrowRangesGiveTheRowsAPlainScanWould) {
    std::vector<sv::Step> steps;
    // 7919 and 9000 share no factor, so i * 7919 % 9000 takes each hour from 0 to 8999 once, in
    // scattered order: 0, 7919, 6838 and so on. Ids and times thus disagree, and a page picked by
    // time but not sorted by id would fail. Each third row is a void.
    for (int i = 0; i < 9000; ++i)
        steps.push_back(
            {"INSERT INTO audit_log (user_id, action, details, created_at) VALUES ('SYSTEM', ?, "
             "'bulk', ?)",
             json::array({i % 3 == 0 ? "VOID_BILL" : "CREATE_BILL",
                          sv::utcStamp(1700000000 + (i * 7919 % 9000) * 3600)})});
    db().runTransaction(steps);
    const struct {
        const char* name;
        json filter;
    } cases[] = {
        {"wide range", {{"from", "2023-11-01"}, {"to", "2024-12-31"}}},
        {"narrow range", {{"from", "2024-01-03"}, {"to", "2024-01-04"}}},
        {"wide range of one kind", {{"kind", "CREATE_BILL"}, {"from", "2023-11-01"}}},
        {"narrow range of one kind", {{"kind", "VOID_BILL"}, {"to", "2023-11-20"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        json filter = c.filter;
        filter["limit"] = 50;
        const json page = read(filter)["result"];
        // The reference answer: it works out the local date row by row, with no shortcut for
        // ranges. "WHERE 1" lets each condition begin with AND. SQLite's 'localtime' follows the
        // time zone of the process, so that has to be the zone the reader works in.
        std::string sql = "SELECT id FROM audit_log WHERE 1";
        json params = json::array();
        if (filter.contains("kind")) {
            sql += " AND action = ?";
            params.push_back(filter["kind"]);
        }
        if (filter.contains("from")) {
            sql += " AND date(created_at, 'localtime') >= ?";
            params.push_back(filter["from"]);
        }
        if (filter.contains("to")) {
            sql += " AND date(created_at, 'localtime') <= ?";
            params.push_back(filter["to"]);
        }
        std::vector<std::int64_t> all;
        for (const json& r : db().query(sql + " ORDER BY id DESC", params))
            all.push_back(r["id"].get<std::int64_t>());
        // Without this, a range that matches nothing would pass by comparing two empty lists.
        ASSERT_GT(all.size(), 0u);
        // Has to be checked before all is cut to one page in the next step.
        EXPECT_EQ(page["total"], all.size());
        all.resize(std::min<std::size_t>(all.size(), 50));
        EXPECT_EQ(idsOf(page), all);
        // And the next page carries on where this one stopped.
        if (all.size() == 50) {
            // The wide ranges get here. The narrow ones fit on one page, with 48 rows for two days
            // of hourly stamps and 47 voids up to 20 November. A case with exactly 50 matches
            // would also get here and fail, as no next page exists for it.
            filter["beforeId"] = all.back();
            const json next = read(filter)["result"];
            ASSERT_FALSE(next["rows"].empty());
            // Strictly lower, so the last row of the first page is not repeated.
            EXPECT_LT(next["rows"][0][0].get<std::int64_t>(), all.back());
        }
    }
}

}  // namespace
