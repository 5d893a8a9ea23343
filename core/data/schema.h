// The schema script, the default users, the demo products and the expense categories.
#pragma once

#include "common/core.h"

namespace sv {

// The tables in creation order with the seed rows of `settings` and `loyalty_config`.
// Every statement is safe to run again (CREATE TABLE IF NOT EXISTS, INSERT OR IGNORE).
const char* schemaScript();

// Runs the schema script on the open connection; fails with the engine's message.
void applySchema(Core& core);

// Owner, Admin and Cashier with the installation's initial PIN verifiers and needs_pin_reset = 1,
// only when `users` is empty (a first start). Fails then when the initial PINs are not configured.
void seedDefaultUsers(Core& core);

// The two demo products of a database created without a stored image.
void insertDemoProducts(Core& core);

// Six expense categories when the table is empty, each through `execute`; errors go to the caller.
void seedExpenseCategories(Core& core);

}  // namespace sv
