/*
 * Runs SQL on a SQLite database whose file lives in memory and turns the rows into JSON. query,
 * queryOne, queryTable, execute, each and runTransaction all end in step, which leases a
 * statement, binds the parameters and walks the rows; execScript goes to the engine directly. A
 * database must be opened first, since require throws while there is no connection. execute and
 * runTransaction request a save once they succeed, and takePages or exportImage hand out the
 * bytes.
 */
#include "data/database.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "data/memory_vfs.h"

namespace sv {
namespace {

// Enough for every statement text the services use; a text built per call (a search with a
// varying number of terms) cannot grow the cache without bound.
constexpr std::size_t kMaxCachedStatements = 256;

std::string engineMessage(sqlite3* db) {
    return sqlite3_errmsg(db);
}

// Binds one JSON value at a position counted from 1. Text and non-empty blobs are bound as
// SQLITE_TRANSIENT, so the engine makes its own copy and does not depend on the JSON staying
// alive.
void bindOne(sqlite3* db, sqlite3_stmt* stmt, int index, const json& v) {
    int rc = SQLITE_OK;
    switch (v.type()) {
        case json::value_t::null:
            rc = sqlite3_bind_null(stmt, index);
            break;
        case json::value_t::string: {
            const auto& s = v.get_ref<const std::string&>();
            rc =
                sqlite3_bind_text64(stmt, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        case json::value_t::boolean:
            rc = sqlite3_bind_int(stmt, index, v.get<bool>() ? 1 : 0);
            break;
        case json::value_t::number_integer:
            rc = sqlite3_bind_int64(stmt, index, v.get<std::int64_t>());
            break;
        case json::value_t::number_unsigned: {
            const auto u = v.get<std::uint64_t>();
            // SQLite integers are signed 64-bit: 9223372036854775807 still fits, while anything
            // larger is bound as a double and may lose precision.
            rc = u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                     ? sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(u))
                     : sqlite3_bind_double(stmt, index, static_cast<double>(u));
            break;
        }
        case json::value_t::number_float: {
            // Whole numbers bind as integers, as the interface's numbers always did.
            const double d = v.get<double>();
            // The limit lies just under 2^63, about 9.22e18, from where the cast would be
            // undefined. So 5.0 is bound as 5, while 2.5 and infinity stay doubles.
            if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9.2e18)
                rc = sqlite3_bind_int64(stmt, index, static_cast<std::int64_t>(d));
            else
                rc = sqlite3_bind_double(stmt, index, d);
            break;
        }
        case json::value_t::binary: {
            // An empty byte array is an empty blob; a null data pointer would bind NULL.
            const auto& b = v.get_binary();
            rc = b.empty() ? sqlite3_bind_zeroblob(stmt, index, 0)
                           : sqlite3_bind_blob64(stmt, index, b.data(), b.size(), SQLITE_TRANSIENT);
            break;
        }
        default:
            throw Error("Unsupported parameter type at position " + std::to_string(index) + ": " +
                        std::string(v.type_name()));
    }
    if (rc != SQLITE_OK) throw Error(engineMessage(db));
}

}  // namespace

json columnValue(sqlite3_stmt* stmt, int i) {
    switch (sqlite3_column_type(stmt, i)) {
        case SQLITE_INTEGER:
            return sqlite3_column_int64(stmt, i);
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, i);
        case SQLITE_TEXT:
            // The length comes from the engine, so text with a NUL inside is kept whole.
            return std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)),
                               static_cast<std::size_t>(sqlite3_column_bytes(stmt, i)));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, i));
            const int n = sqlite3_column_bytes(stmt, i);
            return json::binary(std::vector<std::uint8_t>(p, p + n));
        }
        default:
            return nullptr;
    }
}

// A statement taken from the cache, or freshly prepared, for one run; given back reset and with
// its bindings cleared, so no read stays open and no parameter outlives the call.
class Database::Lease {
  public:
    Lease(Database& db, const std::string& sql) : db_(db), sql_(sql) {
        // Taking the statement out of the map keeps a nested call with the same text, say from a
        // row callback, from disturbing it; that call prepares its own.
        if (auto it = db.statements_.find(sql); it != db.statements_.end()) {
            stmt = it->second;
            db.statements_.erase(it);
            return;
        }
        sqlite3* handle = db.require();
        // Only the first statement of the text is prepared; the rest is never run.
        if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr) !=
            SQLITE_OK)
            throw Error(engineMessage(handle));
    }
    ~Lease() {
        if (!stmt) return;
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        // At the limit the idle statements are all finalized at once. Those still in use are not
        // in the map, so they are untouched.
        if (db_.statements_.size() >= kMaxCachedStatements) db_.dropStatements();
        // emplace fails when a nested call has already put back a statement of the same text; the
        // spare one is then finalized.
        if (!db_.statements_.emplace(sql_, stmt).second) sqlite3_finalize(stmt);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    sqlite3_stmt* stmt = nullptr;

  private:
    Database& db_;
    // Held by reference, so the text must outlive the lease.
    const std::string& sql_;
};

Database::~Database() {
    close();
}

void Database::dropStatements() {
    for (auto& [sql, stmt] : statements_) sqlite3_finalize(stmt);
    statements_.clear();
}

void Database::close() {
    // The order matters: the statements belong to the connection, and the connection uses the
    // memory file until it is closed. With nothing open this does nothing, so openImage and the
    // destructor can call it in any state.
    dropStatements();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    if (!fileName_.empty()) removeMemoryFile(fileName_);
    fileName_.clear();
    file_.reset();
}

void Database::openEmpty() {
    openImage(Bytes());
}

void Database::openImage(Bytes image) {
    close();
    static unsigned opened = 0;
    connection_ = ++opened;
    fileName_ = "/sv-main-" + std::to_string(connection_) + ".db";
    file_ = createMemoryFile(fileName_, std::move(image));
    sequence_ = 0;
    if (sqlite3_open_v2(fileName_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        memoryVfsName()) != SQLITE_OK) {
        // A failed open can still leave a handle, and its message must be copied before close
        // releases it.
        const std::string msg = db_ ? engineMessage(db_) : "out of memory";
        close();
        throw Error(msg);
    }
    // The rollback journal stays in memory; the file itself is memory too.
    sqlite3_exec(db_, "PRAGMA journal_mode = MEMORY", nullptr, nullptr, nullptr);
}

const Bytes* Database::committedImage() const {
    // Autocommit is off inside a transaction, when the file may not match what the connection
    // sees. The pointer refers to the live file, not a copy, so it must not be kept across later
    // writes or a close.
    return sqlite3_get_autocommit(require()) ? &file_->data : nullptr;
}

Bytes Database::exportImage() const {
    // Between statements every commit is in the file; inside a transaction the pager knows best.
    if (const Bytes* committed = committedImage()) return *committed;
    sqlite3* db = require();
    sqlite3_int64 size = 0;
    unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
    if (!data) {
        // An empty database has no bytes to give, so null with size 0 is not a failure.
        if (size == 0) return {};
        throw Error("Database export failed: out of memory");
    }
    Bytes out(data, data + size);
    sqlite3_free(data);
    return out;
}

Bytes Database::takePages() {
    require();
    Bytes batch = file_->takeChanges(sequence_ + 1);
    // The number moves on when there was something to take, so batches are numbered without gaps:
    // batch 1, an empty call, then batch 2.
    if (!batch.empty()) ++sequence_;
    return batch;
}

sqlite3* Database::require() const {
    if (!db_) throw Error("Database not initialized. Call initDatabase() first.");
    return db_;
}

void Database::step(const std::string& sql, const json& params, bool firstOnly,
                    const std::function<void(sqlite3_stmt*, int columns)>& onRow) {
    sqlite3* db = require();
    Lease st(*this, sql);
    if (!st.stmt) return;  // blank text or only a comment

    if (!params.is_null() && !params.is_array()) throw Error("Parameters must be a list");
    // Placeholders without a value stay NULL, because a lease gives its statement back with the
    // bindings cleared.
    int index = 1;
    if (params.is_array())
        for (const auto& v : params) bindOne(db, st.stmt, index++, v);

    const int columns = sqlite3_column_count(st.stmt);
    for (;;) {
        const int rc = sqlite3_step(st.stmt);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw Error(engineMessage(db));
        onRow(st.stmt, columns);
        if (firstOnly) break;
    }
}

// onRow gets the live statement, so text or blobs it points to must be copied before it returns.
void Database::each(const std::string& sql, const json& params,
                    const std::function<void(sqlite3_stmt*)>& onRow) {
    step(sql, params, false, [&onRow](sqlite3_stmt* st, int) { onRow(st); });
}

json Database::run(const std::string& sql, const json& params, bool firstOnly) {
    json rows = json::array();
    step(sql, params, firstOnly, [&rows](sqlite3_stmt* st, int columns) {
        json row = json::object();
        // Two columns with the same name collapse into one key, the later value winning;
        // queryTable keeps both.
        for (int i = 0; i < columns; ++i) row[sqlite3_column_name(st, i)] = columnValue(st, i);
        rows.push_back(std::move(row));
    });
    return rows;
}

json Database::queryTable(const std::string& sql, const json& params) {
    json names = json::array();
    json rows = json::array();
    step(sql, params, false, [&](sqlite3_stmt* st, int columns) {
        // Names are taken at the first row, so a result without rows lists no columns either.
        if (names.empty())
            for (int i = 0; i < columns; ++i) names.push_back(sqlite3_column_name(st, i));
        json row = json::array();
        row.get_ref<json::array_t&>().reserve(static_cast<std::size_t>(columns));
        for (int i = 0; i < columns; ++i) row.push_back(columnValue(st, i));
        rows.push_back(std::move(row));
    });
    return {{"columns", std::move(names)}, {"rows", std::move(rows)}};
}

json Database::query(const std::string& sql, const json& params) {
    return run(sql, params, false);
}

json Database::queryOne(const std::string& sql, const json& params) {
    json rows = run(sql, params, true);
    return rows.empty() ? json(nullptr) : rows.front();
}

void Database::execute(const std::string& sql, const json& params) {
    run(sql, params, false);
    requestSave();
}

void Database::runTransaction(const std::vector<Step>& steps,
                              std::vector<std::int64_t>* insertIds) {
    if (insertIds) insertIds->clear();
    // Stands outside the try: within an open transaction BEGIN fails, and a ROLLBACK then would
    // undo the outer transaction's work.
    run("BEGIN TRANSACTION", json::array(), false);
    try {
        for (const auto& s : steps) {
            run(s.sql, s.params, false);
            // One entry per step, whatever its kind, so positions match the steps: an insert
            // giving id 7 followed by an update yields 7 and 7.
            if (insertIds) insertIds->push_back(sqlite3_last_insert_rowid(db_));
        }
        // Inside the try, so that a failed commit is rolled back too.
        run("COMMIT", json::array(), false);
    } catch (...) {
        // The step's own error goes to the caller, whatever the rollback says.
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    requestSave();
}

// Runs each statement in the text, where step runs the first alone. It takes no parameters and
// does not request a save.
void Database::execScript(const std::string& sql) {
    sqlite3* db = require();
    char* err = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : engineMessage(db);
        sqlite3_free(err);
        throw Error(msg);
    }
}

std::int64_t Database::lastInsertRowid() const {
    return sqlite3_last_insert_rowid(require());
}

// Prepared outside the cache, so dropStatements does not reach it; the object finalizes it itself.
RawStatement::RawStatement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) throw Error(engineMessage(db));
}

RawStatement::~RawStatement() {
    sqlite3_finalize(st_);
}

}  // namespace sv
