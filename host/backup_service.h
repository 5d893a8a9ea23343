// Backups of storvane.sqlite. The page never names a path: a backup goes where the save dialog
// says, or into the configuration folder under a name of the fixed backup pattern; a file to
// restore is the one the open dialog names, read here and handed to the page on /__db/candidate.
#pragma once

#include <gtk/gtk.h>

#include "bridge.h"
#include "context.h"

namespace sv::host {

// db_backup_save {title, defaultName} -> path or null (cancelled); db_backup_keep {name} -> the
// name used in the configuration folder; db_restore_choose {title} -> {name, size} or null.
void registerBackupCommands(CommandRouter& router, GtkWindow* parent, AppContext& context);

}  // namespace sv::host
