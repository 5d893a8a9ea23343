// Rupee amounts as the core rounds and shows them.
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv {

// Half away from zero to two decimals, as money is rounded for display.
double round2(double value);

// Whole paise of an amount, half up (away from zero). Stored sums carry binary noise
// (0.1 + 0.2), so the amount is first settled to a millionth of a paisa: 1.005 gives 101.
std::int64_t toPaise(double rupees);
double fromPaise(std::int64_t paise);

// An amount as stored notes and messages show it with no decimals ("₹20,000"), through the
// amount formatter port so the web view's display currency applies.
std::string wholeAmount(Core& core, double rupees);

}  // namespace sv
