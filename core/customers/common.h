// Small text, time and number helpers shared by the customer, loyalty and coupon services.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "api/session.h"
#include "data/text.h"

namespace sv::customers {

// ASCII letters upper-cased; other characters as they are.
std::string upperAscii(std::string s);

// "YYYY-MM-DD HH:MM:SS" in UTC, the form of every stored stamp.
std::string utcStamp(std::int64_t unixSeconds);
std::string nowStamp(Session& session);
// Today's UTC calendar date, "YYYY-MM-DD".
std::string utcToday(Session& session);

// An amount as stored notes and messages show it with no decimals ("₹20,000"), through the
// amount formatter port so the web view's display currency applies.
std::string wholeAmount(Session& session, double rupees);

// A number written the way the interface writes one into text: 5000 -> "5000", 0.25 -> "0.25".
std::string numberText(const json& value);

// The leading decimal number of a text ("0.25", " 12", "1e3"); none for "", "abc", "0x10".
std::optional<double> parseDecimal(const std::string& text);

// Half away from zero to two decimals, as money is rounded for display.
double round2(double value);

// A stored JSON value as a number when it is one (nullopt for null, text and the rest).
std::optional<double> asNumber(const json& value);
// A row id from the caller's argument: a whole number, or nullopt when absent or null.
std::optional<std::int64_t> asId(const json& value);

}  // namespace sv::customers
