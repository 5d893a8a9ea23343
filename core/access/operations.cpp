/*
 * Publishes the access functions by name in the registry it is given. A handler reads its
 * arguments by position from a JSON array, passes them on with the core, and shapes the result as
 * JSON, with null for an operation that has nothing to tell. Nothing is remembered between calls:
 * database, crypto and clock come from the core passed to each one. Locks, audit rows and role
 * checks of sign-in and approval belong to the functions called, so a new handler should go
 * through those rather than repeat them.
 */
#include "api/operations.h"

#include "access/pin_verifier.h"
#include "access/sign_in.h"
#include "access/signin_lock.h"
#include "access/totp.h"
#include "access/users.h"

namespace sv {
namespace {

// An absent value becomes JSON null, so the caller can tell it from text. getTotpSecret already
// reads an empty column as absent, so its callers get null or non-empty text.
json optionalText(const std::optional<std::string>& text) {
    return text ? json(*text) : json(nullptr);
}

}  // namespace

void registerAccessOperations(Registry& r) {
    // The installation's initial PINs, checked and turned into verifiers; the PINs go no further.
    r.add("makeInitialPins", [](Core& s, const json& a) {
        // The arguments are owner, admin and cashier, in that order. A malformed or repeated PIN
        // throws before any hashing, so the answer holds three verifiers or there is none.
        const auto pins =
            makeInitialPins(*s.ports().crypto, argString(a, 0), argString(a, 1), argString(a, 2));
        return json{{"owner", pins.owner}, {"admin", pins.admin}, {"cashier", pins.cashier}};
    });

    // Users. A PIN that is not text is no PIN: it matches nobody and is refused on writes.
    r.add("findUserByPin",
          [](Core& s, const json& a) { return findUserByPin(s, argStringOr(a, 0, "")); });
    r.add("listUsers", [](Core& s, const json&) {
        // The columns are named one by one so that neither the PIN verifier nor the two-factor
        // secret leaves with the list. Roles sort as text, which puts SUPERADMIN ahead of ADMIN;
        // users of equal role come in no fixed order.
        return s.db().query(
            "SELECT id, username, role, totp_enrolled FROM users ORDER BY role DESC");
    });
    // The last argument of the owner's user operations is the signed-in user who asks.
    r.add("createUser", [](Core& s, const json& a) {
        createUser(s, argString(a, 0), argStringOr(a, 1, ""), argString(a, 2), argIntOrNull(a, 3));
        return json(nullptr);
    });
    r.add("changePin", [](Core& s, const json& a) {
        changePin(s, argInt(a, 0), argStringOr(a, 1, ""), argIntOrNull(a, 2));
        return json(nullptr);
    });
    r.add("changeRole", [](Core& s, const json& a) {
        changeRole(s, argInt(a, 0), argString(a, 1), argIntOrNull(a, 2));
        return json(nullptr);
    });
    r.add("deleteUser", [](Core& s, const json& a) {
        deleteUser(s, argInt(a, 0), argIntOrNull(a, 1));
        return json(nullptr);
    });
    r.add("changeOwnPin", [](Core& s, const json& a) {
        changeOwnPin(s, argInt(a, 0), argStringOr(a, 1, ""), argStringOr(a, 2, ""));
        return json(nullptr);
    });
    r.add("getSessionUser",
          [](Core& s, const json& a) { return sessionUserById(s, argInt(a, 0)); });

    // Sign-in and supervisor approval, each behind its count of wrong tries.
    r.add("signIn", [](Core& s, const json& a) { return signIn(s, argStringOr(a, 0, "")); });
    r.add("signInCode", [](Core& s, const json& a) {
        return signInCode(s, argInt(a, 0), argStringOr(a, 1, ""));
    });
    r.add("signInRecoveryCode", [](Core& s, const json& a) {
        return signInRecoveryCode(s, argInt(a, 0), argStringOr(a, 1, ""));
    });
    // Reading the lock counts no try and writes nothing, so it can be called as often as a
    // countdown needs.
    r.add("signInLockSeconds",
          [](Core& s, const json&) { return json(lockSecondsLeft(s, LockDoor::SignIn)); });
    r.add("supervisorLockSeconds",
          [](Core& s, const json&) { return json(lockSecondsLeft(s, LockDoor::Supervisor)); });
    r.add("approveBySupervisorPin", [](Core& s, const json& a) {
        // The requester stays JSON null when nobody is signed in, and the audit text then says so.
        // A missing description becomes empty text, which is logged as "(not stated)".
        return approveBySupervisorPin(s, argStringOr(a, 0, ""), argIntOrNull(a, 1),
                                      argOptionalString(a, 2).value_or(""));
    });
    r.add("approveAsSignedIn", [](Core& s, const json& a) {
        // One id serves as approver and requester, so no PIN is asked for.
        return json(approveAsSignedIn(s, argInt(a, 0), argOptionalString(a, 1).value_or("")));
    });

    // Two-factor codes; time is the clock port's unless a time in milliseconds is given.
    r.add("base32Encode", [](Core&, const json& a) { return json(base32Encode(argBytes(a, 0))); });
    r.add("base32Decode", [](Core&, const json& a) {
        json out = json::array();
        // Bytes leave as an array of numbers from 0 to 255, as JSON has no byte type: "MY" gives
        // [102].
        for (std::uint8_t b : base32Decode(argString(a, 0))) out.push_back(b);
        return out;
    });
    r.add("buildOtpauthUri", [](Core&, const json& a) {
        return json(buildOtpauthUri(argString(a, 0), argString(a, 1),
                                    argOptionalString(a, 2).value_or("Storvane")));
    });
    r.add("generateTotpSecret",
          [](Core& s, const json&) { return json(generateTotpSecret(*s.ports().crypto)); });
    r.add("totpCode", [](Core& s, const json& a) {
        // The clock is read even when a time is given, because value_or evaluates its argument
        // first. A given time of 59000 falls in step 1; a negative one throws.
        const std::int64_t time = argOptionalInt(a, 1).value_or(nowMs(s));
        return json(totpCode(*s.ports().crypto, argString(a, 0), time));
    });
    r.add("verifyTotp", [](Core& s, const json& a) {
        // Unlike totpCode, this takes no time from the caller.
        return json(
            verifyTotp(*s.ports().crypto, argString(a, 0), argStringOr(a, 1, ""), nowMs(s)));
    });
    r.add("isTotpEnrolled",
          [](Core& s, const json& a) { return json(isTotpEnrolled(s, argInt(a, 0))); });
    r.add("setTotpSecret", [](Core& s, const json& a) {
        // Stores the secret only. The enrolment flag changes in markTotpEnrolled, a separate call.
        setTotpSecret(s, argInt(a, 0), argString(a, 1));
        return json(nullptr);
    });
    r.add("markTotpEnrolled",
          [](Core& s, const json& a) { return json(markTotpEnrolled(s, argInt(a, 0))); });
    r.add("getTotpSecret",
          [](Core& s, const json& a) { return optionalText(getTotpSecret(s, argInt(a, 0))); });
    r.add("disableTotp", [](Core& s, const json& a) {
        disableTotp(s, argInt(a, 0));
        return json(nullptr);
    });
    r.add("verifyUserTotp", [](Core& s, const json& a) {
        // Three answers are possible: null when no secret is stored, otherwise true or false.
        // Testing `ok` asks whether there was a secret, and `*ok` whether the code was right.
        const auto ok = verifyUserTotp(s, argInt(a, 0), argStringOr(a, 1, ""));
        return ok ? json(*ok) : json(nullptr);
    });
}

}  // namespace sv
