// Rupee amounts as the core rounds and shows them.
#pragma once

#include <string>

#include "common/core.h"

namespace sv {

// Half away from zero to two decimals, as money is rounded for display.
double round2(double value);

// An amount as stored notes and messages show it with no decimals ("₹20,000"), through the
// amount formatter port so the web view's display currency applies.
std::string wholeAmount(Core& core, double rupees);

}  // namespace sv
