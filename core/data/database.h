// The one connection to the in-memory database and the five access operations every service uses.
#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "ports/ports.h"

struct sqlite3;
struct sqlite3_stmt;

namespace sv {

class MemoryFile;

// Insertion-ordered, so a row keeps the column order the engine returned.
using json = nlohmann::ordered_json;

// A failure whose message is shown as it stands (the engine's text or the system's own).
class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Step {
    std::string sql;
    json params = json::array();
};

class Database {
  public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // An empty database, or one over a copy of the given image. Opening an unreadable image
    // succeeds; its first statement fails with the engine's message.
    void openEmpty();
    void openImage(Bytes image);
    void close();
    bool isOpen() const { return db_ != nullptr; }

    // The standard SQLite file for the current state; the connection is left as it was.
    Bytes exportImage() const;
    // The same file without a copy, when no transaction is open (every commit is then in it);
    // null inside one. Valid until the next statement or close.
    const Bytes* committedImage() const;

    // The pages that commits since the last take (or since open) changed, as a page batch
    // (data/page_batch.h) with the next sequence number; empty when nothing changed.
    Bytes takePages();

    // Rows as objects keyed by column name; of two same-name columns the later wins.
    json query(const std::string& sql, const json& params = json::array());
    json queryOne(const std::string& sql, const json& params = json::array());
    // The rows as arrays in column order: {"columns": [...], "rows": [[...], ...]}, the columns
    // named once a row is read. For long lists, where a record per row costs more than reading it.
    json queryTable(const std::string& sql, const json& params = json::array());
    void execute(const std::string& sql, const json& params = json::array());
    // Each row as the engine gives it, through the statement cache: for readers that walk many
    // rows and would pay more for JSON rows than for the reading itself.
    void each(const std::string& sql, const json& params,
              const std::function<void(sqlite3_stmt*)>& onRow);
    // When `insertIds` is given it receives, per step, the connection's last inserted row id
    // after that step (how a caller learns the id its own insert step made).
    void runTransaction(const std::vector<Step>& steps,
                        std::vector<std::int64_t>* insertIds = nullptr);

    // Several statements at once, for the schema script only; requests no save.
    void execScript(const std::string& sql);

    // Called after every write that should reach the stores.
    std::function<void()> onWrite;

    std::int64_t lastInsertRowid() const;
    sqlite3* handle() const { return db_; }
    // Tells connections apart: a new number for every open, even at the same address.
    unsigned connectionNumber() const { return connection_; }

  private:
    class Lease;
    sqlite3* require() const;
    void dropStatements();
    json run(const std::string& sql, const json& params, bool firstOnly);
    void step(const std::string& sql, const json& params, bool firstOnly,
              const std::function<void(sqlite3_stmt*, int columns)>& onRow);
    void requestSave() {
        if (onWrite) onWrite();
    }

    sqlite3* db_ = nullptr;
    std::string fileName_;
    std::shared_ptr<MemoryFile> file_;
    std::uint64_t sequence_ = 0;
    unsigned connection_ = 0;
    // Prepared statements by their text: the services run the same few dozen statements over
    // and over, and parsing them again cost more than running them (most of all in WebAssembly).
    // A statement in use is out of the map, so a nested run of the same text prepares its own.
    std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

// The value of a row's column as the engine holds it: integer, real, text, blob or null.
json columnValue(sqlite3_stmt* stmt, int column);

// A statement prepared and stepped by hand on a bare connection handle, for the readers that
// work at that level (stopping part way, or keeping a statement through another walk); readers
// holding the Database walk many rows with Database::each.
class RawStatement {
  public:
    RawStatement(sqlite3* db, const char* sql);
    ~RawStatement();
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    sqlite3_stmt* get() const { return st_; }

  private:
    sqlite3_stmt* st_ = nullptr;
};

}  // namespace sv
