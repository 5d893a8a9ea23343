// The migration list that brings databases of earlier releases to the current shape.
// No step ever fails the open: each one logs its outcome and opening goes on.
#pragma once

#include <string>

#include "common/core.h"

namespace sv {

// One step: with a column name, does nothing when the table already has that column; otherwise
// runs the statement and logs "[Migration] ✓ {table}.{column}" (or "[Migration] ✓ {table}"), or on
// failure "[Migration] – {table} (skipped/error: {message})".
void runMigrationStep(Core& core, const std::string& table, const std::string& sql,
                      const std::string& column = "");

// The whole list in order, on an opened stored image: the column additions, the bill line cost
// backfill, the repairs, then the state columns.
void runMigrationList(Core& core);

// The state columns only, for a newly created database.
void runLastMigrations(Core& core);

// The role and PIN-reset columns ahead of the default-user seed, when an image of an earlier
// release lacks the users columns the seed writes (the seed would otherwise fail the open and lose
// the database).
void addSeedColumnsToUsers(Core& core);

// Indexes the sale, void and customer look-ups need at shop scale (without them each sale scans
// every bill line). Run after the migrations, which may add the columns they cover; a failure is
// logged and opening goes on.
void createLookupIndexes(Core& core);

// The bill line cost backfill and the repairs, run in this order by the list.
void backfillBillItemCosts(Core& core);
void repairSellingPrices(Core& core);
void repairDuplicateBarcodes(Core& core);
void repairInitialPins(Core& core);

}  // namespace sv
