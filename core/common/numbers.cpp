/*
 * Converts between JSON values, typed text and C++ numbers. The readers return nullopt instead of
 * a default, so callers decide what a missing number means, while numberText gives some text for
 * every kind of value.
 */
#include "common/numbers.h"

#include <cmath>
#include <cstdlib>

#include "data/text.h"

namespace sv {

std::string numberText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_null()) return "null";
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // dump() would write 5000.0 with its ".0", so whole values go through an integer. The 1e15
        // limit keeps the cast in range.
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
    }
    return value.dump();
}

std::optional<double> parseDecimal(const std::string& text) {
    const std::string s = trim(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    std::size_t digits = i - intStart;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        digits += i - fracStart;
    }
    // Digits count on both sides of the point, so ".5" and "5." are numbers but "-." is not.
    if (digits == 0) return std::nullopt;
    std::size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t expStart = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        // An exponent counts only when digits follow it: "1e3" gives 1000, while "1e" and "1e+"
        // give 1.
        if (j > expStart) end = j;
    }
    // The matched text is plain decimal, so strtod reads exactly it (the C locale's point).
    return std::strtod(s.substr(0, end).c_str(), nullptr);
}

std::optional<double> asNumber(const json& value) {
    if (value.is_number()) return value.get<double>();
    return std::nullopt;
}

std::optional<std::int64_t> asId(const json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<std::int64_t>();
    // An id that arrives as a float is rounded to the nearest whole number, so 7.0 gives 7.
    if (value.is_number_float())
        return static_cast<std::int64_t>(std::llround(value.get<double>()));
    return std::nullopt;
}

}  // namespace sv
