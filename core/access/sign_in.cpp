/*
 * Carries out the sign-in steps and supervisor approvals around the persistent locks. A guarded
 * try goes in fixed order: ask the lock, check the PIN or code, then record a wrong or right try;
 * checking before asking would let guesses through a shut door. signIn finds the user by PIN, and
 * an enrolled owner goes on to signInCode or signInRecoveryCode, which share the SignIn count.
 * Approvals by PIN use the Supervisor count, while approveAsSignedIn checks no PIN and so uses no
 * lock.
 */
#include "access/sign_in.h"

#include "access/recovery_codes.h"
#include "access/signin_lock.h"
#include "access/totp.h"
#include "access/users.h"
#include "data/audit.h"

namespace sv {
namespace {

bool isManagerRole(const json& role) {
    return role == "ADMIN" || role == "SUPERADMIN";
}

// Both fields must be in the record, since reading a missing key of a const json is undefined.
bool owesCode(const json& user) {
    return user["role"] == "SUPERADMIN" && user["totp_enrolled"] == 1;
}

// Also the answer to a plain wrong PIN: null with 0 seconds means wrong but still open, null with
// 30 means this try or an earlier one shut the door.
json locked(const char* field, std::int64_t seconds) {
    return json{{field, nullptr}, {"locked_seconds", seconds}};
}

void writeApproval(Core& core, const json& approver, const json& requesterId,
                   const std::string& what) {
    const std::string requester =
        requesterId.is_null() ? std::string("nobody signed in") : usernameOf(core, requesterId);
    writeAudit(core, approver["id"], "SUPERVISOR_APPROVAL",
               approver["username"].get<std::string>() + " approved for " + requester + ": " +
                   (what.empty() ? std::string("(not stated)") : what));
}

}  // namespace

json signIn(Core& core, const std::string& pin) {
    if (const std::int64_t left = lockSecondsLeft(core, LockDoor::SignIn))
        return locked("user", left);
    const json user = findUserByPin(core, pin);
    if (user.is_null()) return locked("user", recordWrongTry(core, LockDoor::SignIn));
    // For an owner who owes a code the count carries over: three wrong PINs, the right PIN and two
    // wrong codes make five and lock the door.
    if (!owesCode(user)) recordRightTry(core, LockDoor::SignIn);
    return json{{"user", user}, {"locked_seconds", 0}};
}

json signInCode(Core& core, std::int64_t userId, const std::string& code) {
    if (const std::int64_t left = lockSecondsLeft(core, LockDoor::SignIn))
        return locked("accepted", left);
    const auto accepted = verifyUserTotp(core, userId, code);
    // Without a stored secret no guess was tested, so no try is counted and the count is not reset
    // either.
    if (!accepted) return json{{"accepted", nullptr}, {"locked_seconds", 0}};
    if (!*accepted)
        return json{{"accepted", false},
                    {"locked_seconds", recordWrongTry(core, LockDoor::SignIn, userId)}};
    recordRightTry(core, LockDoor::SignIn);
    return json{{"accepted", true}, {"locked_seconds", 0}};
}

json signInRecoveryCode(Core& core, std::int64_t userId, const std::string& code) {
    if (const std::int64_t left = lockSecondsLeft(core, LockDoor::SignIn))
        return locked("accepted", left);
    // There is no null answer here: a user with no codes left gets false, and the try counts as
    // wrong.
    if (!spendRecoveryCode(core, userId, code))
        return json{{"accepted", false},
                    {"locked_seconds", recordWrongTry(core, LockDoor::SignIn, userId)}};
    recordRightTry(core, LockDoor::SignIn);
    // The code is already deleted, so the number logged leaves it out: the first of ten logs "9
    // left".
    writeAudit(core, userId, "RECOVERY_CODE_USED",
               usernameOf(core, userId) + " signed in with a recovery code (" +
                   std::to_string(recoveryCodesLeft(core, userId)) + " left)");
    return json{{"accepted", true}, {"locked_seconds", 0}};
}

json approveBySupervisorPin(Core& core, const std::string& pin, const json& requesterId,
                            const std::string& what) {
    if (const std::int64_t left = lockSecondsLeft(core, LockDoor::Supervisor))
        return locked("approver", left);
    const json user = findUserByPin(core, pin);
    // A correct PIN of a user who is no manager counts as wrong too, and the answer does not tell
    // the two cases apart.
    if (user.is_null() || !isManagerRole(user["role"])) {
        // The audit call behind recordWrongTry takes empty text for nobody, where the requester
        // here is null.
        const json who = requesterId.is_null() ? json("") : requesterId;
        return locked("approver", recordWrongTry(core, LockDoor::Supervisor, who));
    }
    recordRightTry(core, LockDoor::Supervisor);
    writeApproval(core, user, requesterId, what);
    return json{{"approver", user}, {"locked_seconds", 0}};
}

bool approveAsSignedIn(Core& core, std::int64_t userId, const std::string& what) {
    const json user = sessionUserById(core, userId);
    if (user.is_null() || !isManagerRole(user["role"])) return false;
    writeApproval(core, user, userId, what);
    return true;
}

}  // namespace sv
