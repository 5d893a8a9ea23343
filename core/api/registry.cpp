#include "api/registry.h"

#include <cmath>

namespace sv {

void Registry::add(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }

std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    for (const auto& entry : handlers_) out.push_back(entry.first);
    return out;
}

namespace {

// The interface passes a list of values and records; nothing it sends nests deeper than a few
// levels. Deeper text is refused while parsing, because copying or printing a value recurses
// once per level and a few thousand levels overflow the WebAssembly stack.
constexpr int kMaxArgumentDepth = 32;

json parseArguments(const std::string& name, const std::string& argsText) {
    if (argsText.empty()) return json::array();
    const auto depthGuard = [&name](int depth, json::parse_event_t, json&) {
        if (depth > kMaxArgumentDepth)
            throw Error("Arguments for " + name + " are nested too deeply");
        return true;
    };
    try {
        return json::parse(argsText, depthGuard);
    } catch (const json::parse_error& e) {
        throw Error("Arguments for " + name + " are not valid JSON (at byte " +
                    std::to_string(e.byte) + ")");
    } catch (const json::out_of_range&) {
        throw Error("Arguments for " + name + " hold a number too large to read");
    }
}

}  // namespace

json Registry::callJson(Session& session, const std::string& name, const json& args) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) throw Error("Unknown operation: " + name);
    static const json none = json::array();
    return it->second(session, args.is_array() ? args : none);
}

std::string Registry::call(Session& session, const std::string& name,
                           const std::string& argsText) const {
    json envelope = json::object();
    try {
        json result = callJson(session, name, parseArguments(name, argsText));
        envelope["ok"] = true;
        envelope["result"] = std::move(result);
    } catch (const json::exception& e) {
        // A handler read a value as a type it is not; the library's text is for the log only.
        session.ports().log->write(LogLevel::Error, name + ": " + e.what());
        envelope = json{{"ok", false}, {"error", "Invalid arguments for " + name}};
    } catch (const std::exception& e) {
        envelope = json{{"ok", false}, {"error", e.what()}};
    }
    envelope["save"] = session.takeSaveRequest();
    // Replace invalid UTF-8 rather than fail the whole answer.
    return envelope.dump(-1, ' ', false, json::error_handler_t::replace);
}

const json& arg(const json& args, std::size_t index) {
    static const json absent;
    return index < args.size() ? args[index] : absent;
}

bool hasArg(const json& args, std::size_t index) {
    return index < args.size() && !args[index].is_null();
}

std::string argString(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    if (!v.is_string()) throw Error("Argument " + std::to_string(index + 1) + " must be text");
    return v.get<std::string>();
}

std::string argStringOr(const json& args, std::size_t index, const std::string& fallback) {
    const json& v = arg(args, index);
    return v.is_string() ? v.get<std::string>() : fallback;
}

double argNumber(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    if (!v.is_number()) throw Error("Argument " + std::to_string(index + 1) + " must be a number");
    return v.get<double>();
}

const json& argRecord(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    if (!v.is_object()) throw Error("Argument " + std::to_string(index + 1) + " must be a record");
    return v;
}

std::int64_t argInt(const json& args, std::size_t index) {
    return static_cast<std::int64_t>(std::llround(argNumber(args, index)));
}

}  // namespace sv
