// One table from operation names to handlers: the whole surface the interface can call.
#pragma once

#include <functional>
#include <initializer_list>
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
    // Every registered name, sorted; the interface's operation table is checked against it.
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
bool hasArg(const json& args, std::size_t index);

// One argument that is a record of named fields, for operations with many fields (a swapped pair
// of neighbouring numbers would otherwise go unnoticed). A name the operation does not know is
// refused; an absent or null field takes the fallback; a field of the wrong type is refused.
class Fields {
  public:
    Fields(const json& args, std::size_t index, std::string what,
           std::initializer_list<const char*> known);

    // The field as given; null when absent.
    const json& at(const char* key) const;
    bool has(const char* key) const { return !at(key).is_null(); }
    std::string text(const char* key) const;
    std::string text(const char* key, const std::string& fallback) const;
    double number(const char* key) const;
    double number(const char* key, double fallback) const;
    // A whole number (rounded); `id` gives null when absent.
    std::int64_t integer(const char* key) const;
    json id(const char* key) const;
    // True or false; 1 and 0 are read as such too.
    bool flag(const char* key) const;

  private:
    [[noreturn]] void wrongType(const char* key, const char* expected) const;

    const json& record_;
    std::string what_;
};

}  // namespace sv
