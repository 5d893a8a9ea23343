// One-time recovery codes for the owner's second factor: ten made when two-factor sign-in is
// enabled, shown once, kept only as verifiers (the PIN scheme), each spent by its first use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core.h"

namespace sv {

inline constexpr int kRecoveryCodeCount = 10;

// "XXXXX-XXXXX" from an alphabet without 0/O and 1/I; replaces the user's earlier codes.
std::vector<std::string> makeRecoveryCodes(Core& core, std::int64_t userId);

// Spends the user's code that matches (case, spaces and dashes ignored) and answers true; false
// when none does. A text that cannot be a code costs no hash.
bool spendRecoveryCode(Core& core, std::int64_t userId, const std::string& code);

std::int64_t recoveryCodesLeft(Core& core, std::int64_t userId);

void clearRecoveryCodes(Core& core, std::int64_t userId);

}  // namespace sv
