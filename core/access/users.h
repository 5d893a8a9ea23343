// Staff accounts: PIN sign-in, PIN and role changes, and the owner's protections.
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv {

// What the session keeps of a signed-in user: id, username, role, totp_enrolled. Never the PIN,
// its verifier or the two-factor secret.
json signedInUser(const json& row);

// The first user in ascending id whose stored PIN matches, or null. Every verifier is tried in
// turn; a clear PIN of an earlier release is compared as text and replaced by a verifier on its
// first match. Anything but four digits matches nobody and costs nothing.
json findUserByPin(Core& core, const std::string& pin);

// Fail with "PIN must be exactly 4 digits" (nothing written) or "Role must be ADMIN or CASHIER".
void createUser(Core& core, const std::string& username, const std::string& pin,
                const std::string& role);
void changePin(Core& core, std::int64_t userId, const std::string& pin);

// Both leave a SUPERADMIN untouched.
void changeRole(Core& core, std::int64_t userId, const std::string& role);
void deleteUser(Core& core, std::int64_t userId);

}  // namespace sv
