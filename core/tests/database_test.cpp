// The connection and its five access operations, as tables of cases.
#include "data/database.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using sv::json;
using svtest::errorOf;

// Compared as a whole with the error of each operation, both before the first open and after a
// close.
constexpr const char* kNotInitialized = "Database not initialized. Call initDatabase() first.";

// Marks the bytes as a binary value. A plain list of numbers would become a JSON array, which is
// refused as a parameter.
json binary(std::vector<std::uint8_t> bytes) {
    return json::binary(std::move(bytes));
}

// The table name is joined into the statement because SQL cannot bind names as parameters, so pass
// fixed names only.
std::int64_t count(sv::Database& db, const std::string& table) {
    return db.queryOne("SELECT COUNT(*) AS n FROM " + table)["n"].get<std::int64_t>();
}

// Fixture with an open database and one table, built anew for each test. Tests use db() for the
// access operations and core for the save request that a successful write leaves behind, which
// SetUp clears once the table exists.
class DatabaseAccess : public ::testing::Test {
  protected:
    void SetUp() override {
        core.db().openEmpty();
        // The unique name gives the tests an easy way to make an insert fail. Column v has no
        // declared type, so SQLite keeps each value in the kind it was bound with.
        core.db().execScript(
            "CREATE TABLE t (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE, v);");
        core.takeSaveRequest();
    }
    sv::Database& db() { return core.db(); }

    svtest::Core core;
};

// Each access operation runs only the first statement of its text.
TEST_F(DatabaseAccess, OnlyTheFirstStatementRuns) {
    const std::string twoInserts =
        "INSERT INTO t (name) VALUES ('first'); INSERT INTO t (name) VALUES ('second')";
    const struct {
        const char* operation;
        std::function<void(sv::Database&)> run;
    } cases[] = {
        {"query", [&](sv::Database& d) { d.query(twoInserts); }},
        {"queryOne", [&](sv::Database& d) { d.queryOne(twoInserts); }},
        {"execute", [&](sv::Database& d) { d.execute(twoInserts); }},
        {"runTransaction",
         [&](sv::Database& d) {
             d.runTransaction({{twoInserts, json::array()}});
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        // Each case inserts the same unique name, so a row left by the case before would make the
        // next one fail.
        db().execute("DELETE FROM t");
        c.run(db());
        EXPECT_EQ(db().query("SELECT name FROM t"), json::parse(R"([{"name":"first"}])"));
    }
    // The same holds for reading: the second SELECT adds no row.
    EXPECT_EQ(db().query("SELECT 1 AS a; SELECT 2 AS a"), json::parse(R"([{"a":1}])"));
}

TEST_F(DatabaseAccess, ParameterKindsBindToTheirSqliteTypes) {
    const struct {
        const char* kind;
        // A whole number is stored as an integer even if it arrives as a real, up to
        // 9007199254740991 here, and true and false become 1 and 0. An empty text and an empty
        // blob keep their kind instead of turning into null.
        json param;
        std::string storedType;
        json back;
    } cases[] = {
        {"text", "abc", "text", "abc"},
        {"empty text", "", "text", ""},
        {"whole number", 7, "integer", 7},
        {"negative whole number", -3, "integer", -3},
        {"unsigned whole number", 7u, "integer", 7},
        {"whole number sent as real", 42.0, "integer", 42},
        {"large whole number", 9007199254740991.0, "integer", 9007199254740991LL},
        {"real", 2.5, "real", 2.5},
        {"true", true, "integer", 1},
        {"false", false, "integer", 0},
        {"null", nullptr, "null", nullptr},
        {"blob", binary({1, 2, 0, 255}), "blob", binary({1, 2, 0, 255})},
        {"empty blob", binary({}), "blob", binary({})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Using ?1 twice reads the type and the value from the same single parameter.
        const json row =
            db().queryOne("SELECT typeof(?1) AS type, ?1 AS value", json::array({c.param}));
        EXPECT_EQ(row["type"], c.storedType);
        EXPECT_EQ(row["value"], c.back);
        // Needed besides the comparison of values, because JSON numbers compare equal across
        // kinds: 42.0 would pass for 42.
        EXPECT_EQ(row["value"].type(), c.back.type());
    }
}

TEST_F(DatabaseAccess, AnyOtherParameterKindFailsTheStatement) {
    const struct {
        const char* kind;
        json param;
        const char* message;
    } cases[] = {
        {"object", json::object({{"a", 1}}), "Unsupported parameter type at position 2: object"},
        {"list", json::array({1, 2}), "Unsupported parameter type at position 2: array"},
        {"absent value", json(json::value_t::discarded),
         "Unsupported parameter type at position 2: discarded"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // The first value is valid, so the message has to name position 2, counted from 1.
        const json params = json::array({"x", c.param});
        EXPECT_EQ(errorOf([&] { db().execute("INSERT INTO t (name, v) VALUES (?, ?)", params); }),
                  c.message);
        EXPECT_EQ(errorOf([&] { db().query("SELECT ?, ?", params); }), c.message);
        // The first step of this transaction is valid and would insert a row. The count of 0 below
        // shows that the failure in the second step undid it.
        EXPECT_EQ(errorOf([&] {
                      db().runTransaction({{"INSERT INTO t (name) VALUES ('y')", json::array()},
                                           {"INSERT INTO t (name, v) VALUES (?, ?)", params}});
                  }),
                  c.message);
        EXPECT_EQ(count(db(), "t"), 0);
        EXPECT_FALSE(core.takeSaveRequest());
    }
    EXPECT_EQ(errorOf([&] { db().query("SELECT ?", json::object()); }),
              "Parameters must be a list");
    // One value too many is reported by SQLite itself. Too few are no error: the parameters left
    // over are null, as the test of reused statements shows.
    EXPECT_EQ(errorOf([&] {
                  db().query("SELECT ?", json::array({1, 2}));
              }),
              "column index out of range");
}

TEST_F(DatabaseAccess, ResultValuesComeBackByKind) {
    db().execute(
        "INSERT INTO t (name, v) VALUES ('i', 12), ('r', 0.5), ('n', NULL), ('b', x'00ff')");
    const json rows = db().query("SELECT name, v FROM t ORDER BY id");
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0]["v"].is_number_integer());
    EXPECT_EQ(rows[0]["v"], 12);
    EXPECT_TRUE(rows[1]["v"].is_number_float());
    EXPECT_EQ(rows[1]["v"], 0.5);
    EXPECT_TRUE(rows[2]["v"].is_null());
    // The zero byte at the start must not cut the blob short.
    EXPECT_EQ(rows[3]["v"], binary({0x00, 0xff}));
    EXPECT_TRUE(rows[0]["name"].is_string());
    // Rows keep the engine's column order.
    EXPECT_EQ(rows[0].dump(), R"({"name":"i","v":12})");
}

TEST_F(DatabaseAccess, OfTwoSameNameColumnsTheLaterWins) {
    // A row is an object keyed by column name, so it can hold just one of two equal names. The
    // later value wins even if it is null, and in the join u.id, 2, replaces t.id, 1. Use AS when
    // both are needed.
    const struct {
        const char* sql;
        json expected;
    } cases[] = {
        {"SELECT 1 AS a, 2 AS a", json::parse(R"({"a":2})")},
        {"SELECT 'x' AS a, 3 AS b, NULL AS a", json::parse(R"({"a":null,"b":3})")},
        {"SELECT t.id, u.id FROM t JOIN t AS u ON u.id = t.id + 1", json::parse(R"({"id":2})")},
    };
    db().execute("INSERT INTO t (name) VALUES ('one'), ('two')");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(db().queryOne(c.sql), c.expected);
    }
}

TEST_F(DatabaseAccess, QueryOneAnswersTheFirstRowOrNull) {
    db().execute("INSERT INTO t (name) VALUES ('a'), ('b')");
    EXPECT_EQ(db().queryOne("SELECT name FROM t ORDER BY id DESC"), json::parse(R"({"name":"b"})"));
    // Finding nothing is null from queryOne but an empty list from query, so callers have to test
    // the two differently.
    EXPECT_TRUE(db().queryOne("SELECT name FROM t WHERE name = ?", json::array({"zzz"})).is_null());
    EXPECT_EQ(db().query("SELECT name FROM t WHERE name = ?", json::array({"zzz"})), json::array());
}

// Statements are prepared once and reused: a reused one starts with no parameters of its last
// run, holds no read open once a call returns (VACUUM refuses while one is), and follows a
// schema change.
TEST_F(DatabaseAccess, AReusedStatementCarriesNothingOver) {
    db().execute("INSERT INTO t (name) VALUES ('a'), ('b')");
    const std::string pair = "SELECT ?1 AS x, ?2 AS y";
    EXPECT_EQ(db().queryOne(pair, json::array({1, 2})), json::parse(R"({"x":1,"y":2})"));
    // The same text runs again with one value fewer. A 2 in y would be left over from the run
    // before.
    EXPECT_EQ(db().queryOne(pair, json::array({5})), json::parse(R"({"x":5,"y":null})"));

    // Two rows match but only the first is fetched, which leaves the statement unfinished unless
    // it is reset. The VACUUM that follows would fail in that case.
    EXPECT_EQ(db().queryOne("SELECT name FROM t ORDER BY id")["name"], "a");
    EXPECT_NO_THROW(db().execute("VACUUM"));

    db().execScript("ALTER TABLE t ADD COLUMN extra TEXT DEFAULT 'e';");
    EXPECT_EQ(db().queryOne("SELECT * FROM t ORDER BY id")["extra"], "e");

    // A failed step leaves the statement usable for the next call.
    db().execute("INSERT INTO t (name) VALUES (?)", json::array({"c"}));
    // The name c already exists, so this fails while running, after the statement was prepared.
    // The next call uses the same text and must work.
    EXPECT_EQ(errorOf([&] { db().execute("INSERT INTO t (name) VALUES (?)", json::array({"c"})); }),
              "UNIQUE constraint failed: t.name");
    EXPECT_NO_THROW(db().execute("INSERT INTO t (name) VALUES (?)", json::array({"d"})));

    // More distinct texts than are kept: all still run, and the connection still closes cleanly.
    for (int i = 0; i < 600; ++i)
        EXPECT_EQ(db().queryOne("SELECT " + std::to_string(i) + " AS n")["n"], i);
    // The rows are a, b, c and d; the refused second c added nothing.
    EXPECT_EQ(count(db(), "t"), 4);
}

TEST_F(DatabaseAccess, OnlyWritesThatSucceedRequestASave) {
    const struct {
        const char* what;
        std::function<void()> run;
        bool saves;
    } cases[] = {
        {"query", [&] { db().query("SELECT * FROM t"); }, false},
        {"queryOne", [&] { db().queryOne("SELECT * FROM t"); }, false},
        {"execute", [&] { db().execute("INSERT INTO t (name) VALUES (?)", json::array({"s1"})); },
         true},
        {"transaction",
         [&] {
             db().runTransaction({{"INSERT INTO t (name) VALUES ('s2')", json::array()}});
         },
         true},
        {"export", [&] { db().exportImage(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.run();
        // Taking the request also clears it, so each case starts without one and the result
        // belongs to that case alone.
        EXPECT_EQ(core.takeSaveRequest(), c.saves);
    }
}

TEST_F(DatabaseAccess, AFailingStatementKeepsTheEngineMessageAndTheConnection) {
    db().execute("INSERT INTO t (name) VALUES ('dup')");
    // The insert above succeeded and left a request that would hide whether the failing statements
    // leave one.
    core.takeSaveRequest();
    const struct {
        const char* what;
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {"query", [&] { db().query("SELECT * FROM missing"); }, "no such table: missing"},
        {"queryOne", [&] { db().queryOne("SELEC 1"); }, "near \"SELEC\": syntax error"},
        {"execute", [&] { db().execute("INSERT INTO t (name) VALUES ('dup')"); },
         "UNIQUE constraint failed: t.name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(errorOf(c.run), c.message);
        EXPECT_FALSE(core.takeSaveRequest());
        // Counting also proves that the connection still answers after the error.
        EXPECT_EQ(count(db(), "t"), 1);
    }
}

TEST_F(DatabaseAccess, TransactionStepsSeeEarlierSteps) {
    db().execScript("CREATE TABLE child (id INTEGER PRIMARY KEY AUTOINCREMENT, t_id INTEGER);");
    // The second step takes the parent's id from last_insert_rowid(), which works because both
    // steps run on the same connection in the given order.
    db().runTransaction({
        {"INSERT INTO t (name) VALUES (?)", json::array({"parent"})},
        {"INSERT INTO child (t_id) VALUES (last_insert_rowid())", json::array()},
    });
    EXPECT_EQ(db().queryOne("SELECT t.name FROM child JOIN t ON t.id = child.t_id"),
              json::parse(R"({"name":"parent"})"));
    EXPECT_TRUE(core.takeSaveRequest());
}

TEST_F(DatabaseAccess, AFailingTransactionLeavesNoTraceAndRequestsNoSave) {
    // The third step repeats the name a, so the failure comes after two inserts that worked and
    // before one that must not run.
    const std::vector<sv::Step> steps = {
        {"INSERT INTO t (name) VALUES (?)", json::array({"a"})},
        {"INSERT INTO t (name) VALUES (?)", json::array({"b"})},
        {"INSERT INTO t (name) VALUES (?)", json::array({"a"})},
        {"INSERT INTO t (name) VALUES (?)", json::array({"c"})},
    };
    EXPECT_EQ(errorOf([&] { db().runTransaction(steps); }), "UNIQUE constraint failed: t.name");
    EXPECT_EQ(count(db(), "t"), 0);
    EXPECT_FALSE(core.takeSaveRequest());
    // Rolled back, not left open: the connection is back in autocommit and takes a new one.
    EXPECT_NE(sqlite3_get_autocommit(db().handle()), 0);
    // Inserting a again works only if the rollback really removed the first one, since the name is
    // unique.
    db().runTransaction({{"INSERT INTO t (name) VALUES (?)", json::array({"a"})}});
    EXPECT_EQ(count(db(), "t"), 1);
}

TEST_F(DatabaseAccess, ASaveLeavesTheConnectionAsItWas) {
    // The second round goes on with the rows of the first: it exports them, opens that image in
    // place of the current database and adds a row of its own.
    for (const bool fromImage : {false, true}) {
        SCOPED_TRACE(fromImage ? "opened from an image" : "opened empty");
        if (fromImage) {
            const sv::Bytes image = db().exportImage();
            db().openImage(image);
        }
        db().execute("INSERT INTO t (name, v) VALUES (?, ?)",
                     json::array({fromImage ? "img" : "mem", 1.25}));
        // This id belongs to the connection and is not part of the database file. It would be lost
        // if an export closed and reopened the connection, which the comparisons after the export
        // would show.
        const std::int64_t id = db().queryOne("SELECT last_insert_rowid() AS id")["id"];
        const json before = db().query("SELECT * FROM t ORDER BY id");

        const sv::Bytes image = db().exportImage();
        // A SQLite file starts with a header of 100 bytes, so anything shorter cannot be a
        // database.
        ASSERT_GE(image.size(), 100u);
        // The first 16 bytes are the file signature including its closing zero byte. The length is
        // given for the expected text as well, because the zero would otherwise end it early.
        EXPECT_EQ(std::string(image.begin(), image.begin() + 16),
                  std::string("SQLite format 3\0", 16));
        EXPECT_EQ(db().queryOne("SELECT last_insert_rowid() AS id")["id"], id);
        EXPECT_EQ(db().lastInsertRowid(), id);
        EXPECT_EQ(db().query("SELECT * FROM t ORDER BY id"), before);

        // The image is a database of its own with the same rows.
        sv::Database copy;
        copy.openImage(image);
        // The copy is a separate connection opened only from the bytes, so the rows must have been
        // in the image itself.
        EXPECT_EQ(copy.query("SELECT * FROM t ORDER BY id"), before);
    }
}

TEST(DatabaseClosed, EveryOperationFailsBeforeOpen) {
    sv::Database db;
    const struct {
        const char* what;
        std::function<void()> run;
    } cases[] = {
        {"query", [&] { db.query("SELECT 1"); }},
        {"queryOne", [&] { db.queryOne("SELECT 1"); }},
        {"execute", [&] { db.execute("SELECT 1"); }},
        {"runTransaction",
         [&] {
             db.runTransaction({{"SELECT 1", json::array()}});
         }},
        {"exportImage", [&] { db.exportImage(); }},
        {"execScript", [&] { db.execScript("SELECT 1"); }},
    };
    // The first round runs on an object that was never opened. The open and close after it set up
    // the second, in which every operation must give the same error as before.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (round ? " after close" : " before open"));
            EXPECT_EQ(errorOf(c.run), kNotInitialized);
        }
        db.openEmpty();
        db.close();
    }
}

TEST(DatabaseImage, AnUnreadableImageFailsAtItsFirstStatement) {
    sv::Database db;
    db.openImage(sv::Bytes(4096, 0x5a));
    // Opening succeeds because SQLite does not read the content until a statement needs it. Being
    // open therefore says nothing about the image; a caller who wants to know has to run a
    // statement.
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(errorOf([&] { db.query("SELECT name FROM sqlite_master"); }),
              "file is not a database");

    // Opens on the same object right after the failure, without a close in between, and the
    // unreadable image must not show through.
    db.openImage({});  // no bytes: an empty database
    EXPECT_EQ(db.query("SELECT name FROM sqlite_master"), json::array());
}

}  // namespace
