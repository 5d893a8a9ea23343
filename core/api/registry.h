// One table from operation names to handlers: the whole surface the interface can call.
#pragma once

#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/core.h"

namespace sv {

// Positional arguments as the typed wrapper passed them; the result is any JSON value.
using Handler = std::function<json(Core&, const json& args)>;

class Registry {
  public:
    // Throws std::logic_error when the name is already registered.
    void add(const std::string& name, Handler handler);
    bool has(const std::string& name) const { return handlers_.count(name) != 0; }
    // Every registered name, sorted; the interface's operation table is checked against it.
    std::vector<std::string> names() const;

    // Runs one operation and answers with the envelope the interface reads:
    // {"ok":true,"result":...,"save":bool} or {"ok":false,"error":"message"}.
    std::string call(Core& core, const std::string& name, const std::string& argsText) const;
    json callJson(Core& core, const std::string& name, const json& args) const;

  private:
    std::map<std::string, Handler> handlers_;
};

// The registry with every subsystem's operations in it.
const Registry& operations();

// Reading positional arguments; a missing or mistyped required one fails with a clear message.
const json& arg(const json& args, std::size_t index);
bool hasArg(const json& args, std::size_t index);  // present and not null
std::string argString(const json& args, std::size_t index);
double argNumber(const json& args, std::size_t index);
std::int64_t argInt(const json& args, std::size_t index);  // a number, rounded to the nearest
// A record of named fields.
const json& argRecord(const json& args, std::size_t index);
// A list of whole numbers from 0 to 255.
Bytes argBytes(const json& args, std::size_t index);

// Optional arguments: absent or null gives nullopt or the fallback; any other type fails.
std::optional<std::string> argOptionalString(const json& args, std::size_t index);
std::optional<double> argOptionalNumber(const json& args, std::size_t index);
std::optional<std::int64_t> argOptionalInt(const json& args, std::size_t index);
double argNumberOr(const json& args, std::size_t index, double fallback);
// An id stored as given: the rounded number, or null.
json argIntOrNull(const json& args, std::size_t index);

// Lenient readers, for values the interface may pass loosely typed.
// Text, or the fallback for anything that is not text (a PIN that is not text matches nobody).
std::string argStringOr(const json& args, std::size_t index, const std::string& fallback);
// True for true and for a non-zero number; false for anything else.
bool argFlag(const json& args, std::size_t index);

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
