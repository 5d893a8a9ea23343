// Standard Base64 (RFC 4648, with padding): how bytes cross the bridge as JSON text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sv::host {

std::string base64Encode(std::string_view bytes);

// Nothing when the text is not valid padded Base64 (whitespace is not accepted either).
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace sv::host
