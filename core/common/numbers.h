// Numbers read from stored JSON values and typed text, and written back into text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "data/database.h"

namespace sv {

// A number written the way the interface writes one into text: 5000 -> "5000", 0.25 -> "0.25".
std::string numberText(const json& value);

// The leading decimal number of a text ("0.25", " 12", "1e3"); none for "", "abc", "0x10".
std::optional<double> parseDecimal(const std::string& text);

// A stored JSON value as a number when it is one (nullopt for null, text and the rest).
std::optional<double> asNumber(const json& value);
// A row id from the caller's argument: a whole number, or nullopt when absent or null.
std::optional<std::int64_t> asId(const json& value);

}  // namespace sv
