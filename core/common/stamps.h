// Stored stamps: every date and time the core writes is UTC text, read from the clock port.
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv {

// "YYYY-MM-DD HH:MM:SS" in UTC, the form of every stored stamp.
std::string utcStamp(std::int64_t unixSeconds);
std::string nowStamp(Core& core);
// Today's UTC calendar date, "YYYY-MM-DD".
std::string utcToday(Core& core);

}  // namespace sv
