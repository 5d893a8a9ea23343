/*
 * Converts between JavaScriptCore values and the host's JSON. `readBridgeMessage` takes a command
 * name and arguments from a page's message, passing the values through `valueToJson`; `resultToJs`
 * carries an answer back. Argument values that do not fit become null instead of raising an error,
 * and only a message that is no plain object or lacks a text command is rejected whole.
 */
#include "js_message.h"

#include "print_bridge.h"

namespace sv::host {
namespace {

// Measured in bytes of JSON text, 1048576, for each converted value on its own; plain strings
// return before the check.
constexpr std::size_t kMaxStructuredArgument = 1 << 20;

std::string takeString(gchar* text) {
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

json valueToJson(JSCValue* value) {
    if (jsc_value_is_string(value)) return takeString(jsc_value_to_string(value));
    if (jsc_value_is_undefined(value)) return nullptr;
    if (jsc_value_is_typed_array(value) || jsc_value_is_array_buffer(value)) return nullptr;
    // Whatever JSON.stringify cannot express (a BigInt, a cycle) arrives as null, and so does a
    // structure too big to be an argument (the page script refuses bytes before they get here:
    // across processes a typed array becomes an object with one key per byte).
    const std::string text = takeString(jsc_value_to_json(value, 0));
    if (text.size() > kMaxStructuredArgument) return nullptr;
    // Parsing without exceptions marks bad text as discarded; the empty text that `takeString`
    // makes of a null pointer also ends up as null this way.
    json parsed = json::parse(text, nullptr, false);
    return parsed.is_discarded() ? json(nullptr) : parsed;
}

// The caller owns the returned reference and must unref it, even for an undefined property.
JSCValue* property(JSCValue* object, const char* name) {
    return jsc_value_object_get_property(object, name);
}

}  // namespace

std::optional<BridgeMessage> readBridgeMessage(JSCValue* message) {
    if (!jsc_value_is_object(message) || jsc_value_is_array(message)) return std::nullopt;
    JSCValue* command = property(message, "command");
    const bool named = jsc_value_is_string(command);
    BridgeMessage out;
    if (named) out.command = takeString(jsc_value_to_string(command));
    g_object_unref(command);
    if (!named) return std::nullopt;

    JSCValue* args = property(message, "args");
    if (jsc_value_is_object(args) && !jsc_value_is_array(args) && !jsc_value_is_function(args)) {
        out.args = json::object();
        gchar** names = jsc_value_object_enumerate_properties(args);
        for (gchar** name = names; name && *name; ++name) {
            JSCValue* field = property(args, *name);
            if (!jsc_value_is_undefined(field) && !jsc_value_is_function(field))
                out.args[*name] = valueToJson(field);
            g_object_unref(field);
        }
        g_strfreev(names);
    } else {
        out.args = valueToJson(args);
    }
    g_object_unref(args);
    return out;
}

JSCValue* resultToJs(JSCContext* context, const json& value) {
    // Built from bytes with an explicit length, so the string is not cut at an embedded NUL.
    if (value.is_string()) {
        const std::string text = utf8Lossy(value.get_ref<const std::string&>());
        GBytes* bytes = g_bytes_new(text.data(), text.size());
        JSCValue* result = jsc_value_new_string_from_bytes(context, bytes);
        g_bytes_unref(bytes);
        return result;
    }
    const std::string text = value.dump(-1, ' ', false, json::error_handler_t::replace);
    return jsc_value_new_from_json(context, text.c_str());
}

}  // namespace sv::host
