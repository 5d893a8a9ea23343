// Opening the database: over a stored image, or new.
#pragma once

#include "api/session.h"

namespace sv {

// Opens a connection over the image with foreign keys on, runs the schema script, seeds the
// default users and runs the migration list, then switches foreign keys off and requests a save.
// Throws Error (and leaves no connection) when the image cannot be opened or the schema or the
// user seed fails on it.
void openStoredDatabase(Session& session, const Bytes& image);
void openStoredDatabase(Session& session, const std::uint8_t* image, std::size_t size);

// A new database: schema, default users, the two demo products when asked, and the last two
// migrations; foreign keys off afterwards and a save requested.
void createDatabase(Session& session, bool withDemoProducts);

}  // namespace sv
