// Opening the database: over a stored image, or new.
#pragma once

#include "common/core.h"

namespace sv {

// Opens a connection over the image with foreign keys on, runs the schema script, seeds the
// default users and runs the migration list, then switches foreign keys off and requests a save.
// Throws Error (and leaves no connection) when the image cannot be opened or the schema or the
// user seed fails on it.
void openStoredDatabase(Core& core, Bytes image);

// The steps of openStoredDatabase after the image is open: schema, users, migrations. The same
// guarantees: on failure it throws Error and the connection is closed.
void upgradeOpenedDatabase(Core& core);

// A new database: schema, default users, the two demo products when asked, and the last two
// migrations; foreign keys off afterwards and a save requested.
void createDatabase(Core& core, bool withDemoProducts);

}  // namespace sv
