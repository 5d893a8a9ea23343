// MIME type of an embedded resource, from its file name.
#pragma once

#include <string_view>

namespace sv::host {

// "application/octet-stream" when the extension is unknown.
std::string_view mimeForPath(std::string_view path);

bool isHtmlMime(std::string_view mime);

}  // namespace sv::host
