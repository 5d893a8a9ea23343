// The eight loyalty rates in `loyalty_config`, read with their fall-backs.
#pragma once

#include <string>

#include "api/session.h"

namespace sv::customers {

// Fall-backs overlaid by every row whose value reads as a number (other keys carried along).
json getLoyaltyConfig(Session& session);
// INSERT OR REPLACE per known key, one statement each; unknown keys are ignored.
void updateLoyaltyConfig(Session& session, const json& values);
// One key by itself: its row's number, or the key's fall-back when missing or unreadable.
double loyaltyValue(Session& session, const std::string& key);

}  // namespace sv::customers
