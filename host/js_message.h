// Bridge messages as JavaScript values: {command, args} in, a result value out. Strings cross
// without a JSON round trip, since a database image crosses as one Base64 string on every save.
#pragma once

#include <jsc/jsc.h>

#include <optional>
#include <string>

#include "bridge.h"

namespace sv::host {

struct BridgeMessage {
    std::string command;
    json args;  // an object, or whatever the page sent (the router refuses non-objects)
};

// Nothing when the value is not an object with a string `command`.
std::optional<BridgeMessage> readBridgeMessage(JSCValue* message);

// A new value in `context`; text that is not valid UTF-8 has its bad bytes replaced.
JSCValue* resultToJs(JSCContext* context, const json& value);

}  // namespace sv::host
