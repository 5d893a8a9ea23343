/*
 * Builds the state the host runs on, and fails early when the entry page is absent from the
 * resources. The router gets its first commands here; the database object only receives its path,
 * and no file is opened yet.
 */
#include "context.h"

#include <stdexcept>

#include "app_config.h"
#include "file_service.h"
#include "http_post.h"
#include "scheme.h"

namespace sv::host {

void registerAppInfo(CommandRouter& router) {
    router.addSync("app_info", [](const json&) -> json {
        return {{"name", kProductName}, {"version", kVersion}, {"identifier", kIdentifier}};
    });
}

std::unique_ptr<AppContext> buildAppContext(const ResourceTable& resources, AppDirs dirs) {
    if (!resources.find("/index.html"))
        throw std::runtime_error("the embedded resources have no /index.html");
    auto context = std::make_unique<AppContext>();
    // Set first, because the database path and the file commands below read context->dirs.
    context->dirs = std::move(dirs);
    context->resources = resources;
    context->csp = contentSecurityPolicy(kRatesOrigin);
    context->database = std::make_unique<DbFile>(context->dirs.config / kDatabaseFileName);
    registerAppInfo(context->router);
    registerFileCommands(context->router, context->dirs);
    registerRecommendationCommand(context->router);
    return context;
}

}  // namespace sv::host
