/*
 * Turns an operation name and JSON text into a handler call and the result into an answer
 * envelope. Registry::call measures the nesting, parses the text, runs the handler through
 * callJson and converts exceptions derived from std::exception into an error message. Handlers
 * read their input through the arg functions by position, or through Fields by name. Those readers
 * throw on a missing or mistyped required value, and that message reaches the interface through
 * the same envelope.
 */
#include "api/registry.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace sv {

void Registry::add(const std::string& name, Handler handler) {
    // A second handler under one name would silently win over the first.
    if (!handlers_.emplace(name, std::move(handler)).second)
        throw std::logic_error("Operation registered twice: " + name);
}

std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    out.reserve(handlers_.size());
    for (const auto& entry : handlers_) out.push_back(entry.first);
    return out;
}

namespace {

// The interface passes a list of values and records; nothing it sends nests deeper than a few
// levels. Deeper text is refused while parsing, because copying or printing a value recurses
// once per level and a few thousand levels overflow the WebAssembly stack.
constexpr int kMaxArgumentDepth = 32;

// How deep the text nests, counted as the parser's own callback would: the arrays and objects
// open around each value, key or opening bracket, outside strings. Counted in one pass ahead of
// the plain parser, because the parser's callback form made every call's parse a third slower.
int nestingDepth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '[':
            case '{':
                // Records the depth outside the bracket, then steps in. For [[1]] the brackets
                // record 0 and 1 and the digit records 2, so the result is 2, while [] gives 0.
                deepest = std::max(deepest, depth++);
                break;
            case ']':
            case '}':
                // Unbalanced text can take this below zero. That does no harm, since deepest never
                // falls and the parser refuses such text afterwards.
                --depth;
                break;
            case ',':
            case ':':
            case ' ':
            case '\t':
            case '\n':
            case '\r':
                break;
            case '"':
                // The opening quote also falls through to be counted as a value at the current
                // depth, so ["a"] gives 1.
                inString = true;
                [[fallthrough]];
            default:
                deepest = std::max(deepest, depth);
        }
    }
    return deepest;
}

json parseArguments(const std::string& name, const std::string& argsText) {
    if (argsText.empty()) return json::array();
    // A value inside 32 arrays still passes and one inside 33 is refused. This has to come before
    // json::parse, which would otherwise build the deep value first.
    if (nestingDepth(argsText) > kMaxArgumentDepth)
        throw Error("Arguments for " + name + " are nested too deeply");
    // Both library errors are rethrown as Error so that they miss the json::exception branch in
    // Registry::call, which would replace them with its general message. A number such as 1e999 is
    // well formed but does not fit a double, hence the second branch.
    try {
        return json::parse(argsText);
    } catch (const json::parse_error& e) {
        throw Error("Arguments for " + name + " are not valid JSON (at byte " +
                    std::to_string(e.byte) + ")");
    } catch (const json::out_of_range&) {
        throw Error("Arguments for " + name + " hold a number too large to read");
    }
}

}  // namespace

json Registry::callJson(Core& core, const std::string& name, const json& args) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) throw Error("Unknown operation: " + name);
    // Arguments that are not an array are treated as an empty list, so a handler that requires one
    // reports it as missing. Unlike call, this function lets exceptions through to its caller.
    return it->second(core, args.is_array() ? args : json::array());
}

std::string Registry::call(Core& core, const std::string& name, const std::string& argsText) const {
    json envelope = json::object();
    try {
        json result = callJson(core, name, parseArguments(name, argsText));
        envelope["ok"] = true;
        envelope["result"] = std::move(result);
    } catch (const json::exception& e) {
        // A handler read a value as a type it is not; the library's text is for the log only.
        core.ports().log->write(LogLevel::Error, name + ": " + e.what());
        envelope = json{{"ok", false}, {"error", "Invalid arguments for " + name}};
    } catch (const std::exception& e) {
        envelope = json{{"ok", false}, {"error", e.what()}};
    }
    // Set after both outcomes, so a save requested by a handler that later threw is still
    // reported, and is not left over for the next operation.
    envelope["save"] = core.takeSaveRequest();
    // Replace invalid UTF-8 rather than fail the whole answer.
    return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

namespace {

std::string argumentMust(std::size_t index, const char* what) {
    // Positions are counted from 1 in messages: index 0 gives "Argument 1 must be text".
    return "Argument " + std::to_string(index + 1) + " must be " + what;
}

}  // namespace

const json& arg(const json& args, std::size_t index) {
    // Static, so the returned reference stays valid after the function ends. A missing argument
    // thus reads as null and fails the same type tests as an explicit null.
    static const json absent;
    return index < args.size() ? args[index] : absent;
}

bool hasArg(const json& args, std::size_t index) {
    return index < args.size() && !args[index].is_null();
}

std::string argString(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    if (!v.is_string()) throw Error(argumentMust(index, "text"));
    return v.get<std::string>();
}

double argNumber(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    if (!v.is_number()) throw Error(argumentMust(index, "a number"));
    return v.get<double>();
}

const json& argRecord(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    if (!v.is_object()) throw Error("Argument " + std::to_string(index + 1) + " must be a record");
    return v;
}

std::int64_t argInt(const json& args, std::size_t index) {
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3. The value passes through a
    // double, so whole numbers are exact up to 2^53.
    return static_cast<std::int64_t>(std::llround(argNumber(args, index)));
}

Bytes argBytes(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    const std::string bad = argumentMust(index, "a list of bytes");
    if (!v.is_array()) throw Error(bad);
    Bytes out;
    for (const json& b : v) {
        // The type is tested before the value is read, so 1.0 is refused as well as 256 and -1.
        // One bad element rejects the whole list.
        if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
            throw Error(bad);
        out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
    }
    return out;
}

std::optional<std::string> argOptionalString(const json& args, std::size_t index) {
    // Null counts as absent here. A value of another type is passed on to argString, which throws,
    // so a mistake is not taken for a missing argument; the two readers below work alike.
    if (!hasArg(args, index)) return std::nullopt;
    return argString(args, index);
}

std::optional<double> argOptionalNumber(const json& args, std::size_t index) {
    if (!hasArg(args, index)) return std::nullopt;
    return argNumber(args, index);
}

std::optional<std::int64_t> argOptionalInt(const json& args, std::size_t index) {
    if (!hasArg(args, index)) return std::nullopt;
    return argInt(args, index);
}

double argNumberOr(const json& args, std::size_t index, double fallback) {
    return argOptionalNumber(args, index).value_or(fallback);
}

json argIntOrNull(const json& args, std::size_t index) {
    if (!hasArg(args, index)) return nullptr;
    return json(argInt(args, index));
}

std::string argStringOr(const json& args, std::size_t index, const std::string& fallback) {
    const json& v = arg(args, index);
    // No conversion takes place: the number 1234 gives the fallback, not the text "1234".
    return v.is_string() ? v.get<std::string>() : fallback;
}

bool argFlag(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    // Text lands here too, so even "true" in quotes reads as false.
    return false;
}

// Keeps a reference to the record inside args, so args must outlive this object. An absent
// argument is refused like any non-record, but an empty record passes, and its fields then read as
// absent.
Fields::Fields(const json& args, std::size_t index, std::string what,
               std::initializer_list<const char*> known)
    : record_(arg(args, index)), what_(std::move(what)) {
    if (!record_.is_object()) throw Error("The " + what_ + " must be one record of named fields");
    for (const auto& field : record_.items()) {
        const bool listed = std::any_of(known.begin(), known.end(),
                                        [&](const char* name) { return field.key() == name; });
        // Refusing an unknown name catches a misspelled optional field, which would otherwise
        // silently take its fallback.
        if (!listed) throw Error("The " + what_ + " has no field named " + field.key());
    }
}

const json& Fields::at(const char* key) const {
    static const json absent;
    const auto it = record_.find(key);
    // The lookup uses find because operator[] on a const object requires the key to exist.
    return it == record_.end() ? absent : *it;
}

void Fields::wrongType(const char* key, const char* expected) const {
    throw Error("The " + what_ + "'s " + key + " must be " + expected);
}

std::string Fields::text(const char* key) const {
    const json& v = at(key);
    if (!v.is_string()) wrongType(key, "text");
    return v.get<std::string>();
}

std::string Fields::text(const char* key, const std::string& fallback) const {
    // The fallback covers an absent or null field. A field of another type still goes to the
    // strict reader and throws, and number() with a fallback follows the same rule.
    return has(key) ? text(key) : fallback;
}

double Fields::number(const char* key) const {
    const json& v = at(key);
    if (!v.is_number()) wrongType(key, "a number");
    return v.get<double>();
}

double Fields::number(const char* key, double fallback) const {
    return has(key) ? number(key) : fallback;
}

std::int64_t Fields::integer(const char* key) const {
    return static_cast<std::int64_t>(std::llround(number(key)));
}

json Fields::id(const char* key) const {
    // Null is kept apart from 0, so a missing id is not mistaken for a number.
    return has(key) ? json(integer(key)) : json(nullptr);
}

bool Fields::flag(const char* key) const {
    const json& v = at(key);
    if (v.is_null()) return false;
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0;
    // Stricter than argFlag: text or a record is an error instead of false. wrongType does not
    // return, so no value is needed after it.
    wrongType(key, "true or false");
}

}  // namespace sv
