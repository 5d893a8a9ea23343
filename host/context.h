// The application context: configuration, permission list with its handlers, resource table.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app_dirs.h"
#include "bridge.h"
#include "db_file.h"
#include "resources.h"

namespace sv::host {

struct AppContext {
    AppDirs dirs;
    ResourceTable resources;
    std::string csp;
    CommandRouter router;  // the window adds its own commands (title, size, dialogs, print)
    std::unique_ptr<DbFile> database;  // storvane.sqlite in the configuration directory
    // The start check of storvane.sqlite runs beside the window's own start, on another thread
    // that alone touches `database` until it ends. Database requests that come earlier wait
    // here; both fields belong to the window's thread.
    bool databaseChecked = true;
    std::vector<std::function<void()>> afterDatabaseCheck;
};

// Throws when the context cannot be made (no entry page, no home directory).
std::unique_ptr<AppContext> buildAppContext(const ResourceTable& resources, AppDirs dirs);

// app_info.
void registerAppInfo(CommandRouter& router);

}  // namespace sv::host
