// Answers requests on the private scheme from the embedded resource table alone.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources.h"

namespace sv::host {

inline constexpr std::string_view kScheme = "storvane";
inline constexpr std::string_view kStartUri = "storvane://localhost/index.html";

// Empty path -> index.html; else the path, path + ".html", path + "/index.html", and finally
// index.html, so every address inside the app lands on the entry page.
const EmbeddedResource* lookupResource(const ResourceTable& table, std::string_view requestPath);

// Attached to every HTML response; rates are the only place the page may connect to.
std::string contentSecurityPolicy(std::string_view ratesOrigin);

struct SchemeResponse {
    int status = 200;
    std::string mime;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // Content-Type always among them
};

SchemeResponse serveResource(const ResourceTable& table, std::string_view requestPath,
                             const std::string& csp);

}  // namespace sv::host
