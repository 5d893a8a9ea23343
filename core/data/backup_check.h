// Whether a file offered for restore can replace the database: checked in a connection of its
// own, so the open database is never touched by the file it may be replaced with.
#pragma once

#include <optional>
#include <string>

#include "common/core.h"

namespace sv {

// The refusal, in words for the person restoring, or nullopt when the image is a sound database
// of this system that opens (schema, users, migrations) as it would at start. `core` lends its
// ports and initial PINs only; its database is left as it is.
std::optional<std::string> checkBackupImage(Core& core, Bytes image);

}  // namespace sv
