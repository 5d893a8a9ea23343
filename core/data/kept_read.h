// A read kept until the database changes. Screens ask several questions of the same period
// together, and some share one costly walk; the walk is kept and answered again until anything
// is written (a write undone counts too) or another connection is opened.
#pragma once

#include <sqlite3.h>

#include <string>
#include <utility>

#include "data/database.h"

namespace sv {

template <typename Value>
class KeptRead {
  public:
    // The value kept for `key`, or `compute()` when there is none or the database has changed
    // since. Valid until the next call.
    template <typename Compute>
    const Value& get(Database& db, const std::string& key, Compute&& compute) {
        if (!db.handle()) db.queryOne("SELECT 1");  // fails with the closed database's message
        const sqlite3_int64 changes = sqlite3_total_changes64(db.handle());
        if (connection_ != db.connectionNumber() || changes_ != changes || key_ != key) {
            connection_ = 0;  // a failed computation keeps nothing
            value_ = std::forward<Compute>(compute)();
            connection_ = db.connectionNumber();
            changes_ = changes;
            key_ = key;
        }
        return value_;
    }

  private:
    unsigned connection_ = 0;
    sqlite3_int64 changes_ = -1;
    std::string key_;
    Value value_{};
};

}  // namespace sv
