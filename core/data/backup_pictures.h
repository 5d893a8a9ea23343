// The product pictures a backup carries. Pictures live in the web view's own store, outside the
// database; for a backup to stay one standard SQLite file they are copied into a table of the
// database just before it is copied out, and the table is dropped again right after.
#pragma once

#include "common/core.h"

namespace sv {

inline constexpr const char* kBackupPicturesTable = "product_images_backup";

// Replaces the pictures held for a backup with `pictures`, a list of {key, jpeg} where jpeg is
// the picture's bytes as hexadecimal text, in one transaction. An empty list drops the table, so
// the open database holds no second copy of the pictures between backups.
void setBackupPictures(Core& core, const json& pictures);

// The pictures a database holds for its backup (a restored backup holds them until the interface
// has put them back), as {key, jpeg} with jpeg in hexadecimal; empty when it holds none.
json getBackupPictures(Core& core);

}  // namespace sv
