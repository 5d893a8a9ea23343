// The migration list that brings databases of earlier releases to the current shape.
// No step ever fails the open: each one logs its outcome and opening goes on.
#pragma once

#include <string>

#include "api/session.h"

namespace sv {

// One step: with a column name, does nothing when the table already has that column; otherwise
// runs the statement and logs "[Migration] ✓ {table}.{column}" (or "[Migration] ✓ {table}"), or on
// failure "[Migration] – {table} (skipped/error: {message})".
void runMigrationStep(Session& session, const std::string& table, const std::string& sql,
                      const std::string& column = "");

// Steps 1-27 in order, on an opened stored image.
void runMigrationList(Session& session);

// Steps 26 and 27 only, for a newly created database.
void runLastMigrations(Session& session);

// Steps 2 and 3 ahead of the default-user seed, when an image of an earlier release lacks the
// users columns the seed writes (the seed would otherwise fail the open and lose the database).
void addSeedColumnsToUsers(Session& session);

// Indexes the sale, void and customer look-ups need at shop scale (without them each sale scans
// every bill line). Run after the migrations, which may add the columns they cover; a failure is
// logged and opening goes on.
void createLookupIndexes(Session& session);

// Step 22 and the repair steps 23-25.
void backfillBillItemCosts(Session& session);
void repairSellingPrices(Session& session);
void repairDuplicateBarcodes(Session& session);
void repairInitialPins(Session& session);

}  // namespace sv
