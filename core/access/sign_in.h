// The sign-in screen's and the supervisor dialog's checks, each behind its lock (signin_lock.h).
// Every answer carries `locked_seconds`: 0, or the seconds the door stays shut (then nothing was
// checked, or this try started the lock).
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv {

// {"user": signed-in record or null, "locked_seconds": n}. The right PIN starts the count over,
// except for an owner who still owes the two-factor code: the code step does that, or the PIN
// alone would buy unlimited guesses at the code.
json signIn(Core& core, const std::string& pin);

// The code step: {"accepted": true/false, or null when no secret is stored, "locked_seconds"}.
// A wrong code counts as a wrong sign-in try.
json signInCode(Core& core, std::int64_t userId, const std::string& code);

// A recovery code in place of the code: {"accepted", "locked_seconds"}; a used code is spent and
// a RECOVERY_CODE_USED row written.
json signInRecoveryCode(Core& core, std::int64_t userId, const std::string& code);

// The supervisor dialog: {"approver": record or null, "locked_seconds"}. Only an ADMIN or
// SUPERADMIN approves; any other PIN counts as a wrong try. An approval writes
// SUPERVISOR_APPROVAL naming the approver, the requester and `what`.
json approveBySupervisorPin(Core& core, const std::string& pin, const json& requesterId,
                            const std::string& what);

// A manager signed in approves their own request: true (and the audit row) only when the users
// table still holds them as ADMIN or SUPERADMIN.
bool approveAsSignedIn(Core& core, std::int64_t userId, const std::string& what);

}  // namespace sv
