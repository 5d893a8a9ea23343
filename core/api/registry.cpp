#include "api/registry.h"

#include <cmath>

namespace sv {

void Registry::add(const std::string& name, Handler handler) { handlers_[name] = std::move(handler); }

json Registry::callJson(Session& session, const std::string& name, const json& args) const {
    auto it = handlers_.find(name);
    if (it == handlers_.end()) throw Error("Unknown operation: " + name);
    return it->second(session, args.is_array() ? args : json::array());
}

std::string Registry::call(Session& session, const std::string& name,
                           const std::string& argsText) const {
    json envelope = json::object();
    try {
        const json args = argsText.empty() ? json::array() : json::parse(argsText);
        json result = callJson(session, name, args);
        envelope["ok"] = true;
        envelope["result"] = std::move(result);
    } catch (const json::exception& e) {
        envelope = json{{"ok", false}, {"error", "Invalid arguments for " + name + ": " + e.what()}};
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

std::int64_t argInt(const json& args, std::size_t index) {
    return static_cast<std::int64_t>(std::llround(argNumber(args, index)));
}

}  // namespace sv
