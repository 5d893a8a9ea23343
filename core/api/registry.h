// One table from operation names to handlers: the whole surface the interface can call.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "api/session.h"

namespace sv {

// Positional arguments as the typed wrapper passed them; the result is any JSON value.
using Handler = std::function<json(Session&, const json& args)>;

class Registry {
public:
    void add(const std::string& name, Handler handler);
    bool has(const std::string& name) const { return handlers_.count(name) != 0; }
    std::vector<std::string> names() const;

    // Runs one operation and answers with the envelope the interface reads:
    // {"ok":true,"result":...,"save":bool} or {"ok":false,"error":"message"}.
    std::string call(Session& session, const std::string& name, const std::string& argsText) const;
    json callJson(Session& session, const std::string& name, const json& args) const;

private:
    std::map<std::string, Handler> handlers_;
};

// The registry with every subsystem's operations in it.
const Registry& operations();

// Reading positional arguments; a missing or mistyped one fails with a clear message.
const json& arg(const json& args, std::size_t index);
std::string argString(const json& args, std::size_t index);
std::string argStringOr(const json& args, std::size_t index, const std::string& fallback);
double argNumber(const json& args, std::size_t index);
std::int64_t argInt(const json& args, std::size_t index);
const json& argRecord(const json& args, std::size_t index);
bool hasArg(const json& args, std::size_t index);

}  // namespace sv
