// Stored stamps: every date and time the core writes is UTC text, read from the clock port.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "common/core.h"

namespace sv {

// "YYYY-MM-DD HH:MM:SS" in UTC, the form of every stored stamp.
std::string utcStamp(std::int64_t unixSeconds);
std::string nowStamp(Core& core);
// Today's UTC calendar date, "YYYY-MM-DD".
std::string utcToday(Core& core);

// Days from 1970-01-01 to a proleptic Gregorian date; a day past the month's end runs on into
// the next, as SQLite's date functions do.
std::int64_t daysFromCivil(int year, int month, int day);
// Seconds since the epoch of a stamp written exactly "YYYY-MM-DD HH:MM:SS" (UTC), for readers
// that walk many rows; nullopt for any other form, which such readers leave to SQLite.
std::optional<std::int64_t> plainStampSeconds(const char* text, std::size_t length);

// Today's calendar date in the shop's local time zone, "YYYY-MM-DD", from the clock port.
std::string localToday(Core& core);

// Local time in statements goes through SQLite's 'localtime', the one conversion of the core.
// A condition on a stored UTC stamp column: its local calendar date lies from the date bound to
// ?1 to the date bound to ?2, both inclusive. It compares the stored text with the UTC bounds of
// those local days, so an index on the column serves it.
std::string localDaysBetween(const std::string& column);
// The local calendar date and the local hour (0 to 23) of a stored UTC stamp column.
std::string localDateOf(const std::string& column);
std::string localHourOf(const std::string& column);

}  // namespace sv
