// The eight loyalty rates in `loyalty_config`, read with their fall-backs.
#pragma once

#include <string>

#include "common/core.h"

namespace sv::customers {

// Fall-backs overlaid by every row whose value reads as a number (other keys carried along).
json getLoyaltyConfig(Core& core);
// INSERT OR REPLACE per known key, one statement each; unknown keys are ignored.
void updateLoyaltyConfig(Core& core, const json& values);
// One key by itself: its row's number, or the key's fall-back when missing or unreadable.
double loyaltyValue(Core& core, const std::string& key);

}  // namespace sv::customers
