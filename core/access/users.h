// Staff accounts: PIN sign-in, PIN and role changes, and the owner's protections.
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv {

// What the session keeps of a signed-in user: id, username, role, totp_enrolled. Never the PIN,
// its verifier or the two-factor secret.
json signedInUser(const json& row);

// The user as the users table holds it now, as a signed-in record; null when deleted. The
// interface checks its stored session against this, so rights follow the table.
json sessionUserById(Core& core, std::int64_t userId);

// The username for audit lines; "user {id}" when the row is gone.
std::string usernameOf(Core& core, const json& userId);

// The first user in ascending id whose stored PIN matches, or null. Every verifier is tried in
// turn; a clear PIN of an earlier release is compared as text and replaced by a verifier on its
// first match. Anything but four digits matches nobody and costs nothing.
json findUserByPin(Core& core, const std::string& pin);

// Whether a user other than `exceptUserId` already has the PIN: one PBKDF2 per user at most.
bool pinInUse(Core& core, const std::string& pin, std::int64_t exceptUserId = 0);

inline constexpr const char* kPinInUse = "That PIN is already in use. Choose another.";

// `actor` is the signed-in user who asks (null from tools and tests); when given it must be an
// owner in the users table, and the audit row names it. Fail with "PIN must be exactly 4
// digits" or kPinInUse (nothing written) or "Role must be ADMIN or CASHIER".
void createUser(Core& core, const std::string& username, const std::string& pin,
                const std::string& role, const json& actor = nullptr);
void changePin(Core& core, std::int64_t userId, const std::string& pin,
               const json& actor = nullptr);

// Both leave a SUPERADMIN untouched.
void changeRole(Core& core, std::int64_t userId, const std::string& role,
                const json& actor = nullptr);
void deleteUser(Core& core, std::int64_t userId, const json& actor = nullptr);

// A signed-in user's own PIN: the current one must match. A wrong current PIN or a PIN in use
// counts as a wrong sign-in try (otherwise the refusal would tell others' PINs without limit).
void changeOwnPin(Core& core, std::int64_t userId, const std::string& currentPin,
                  const std::string& newPin);

}  // namespace sv
