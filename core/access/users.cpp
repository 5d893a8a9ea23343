/*
 * Keeps staff accounts in the users table and finds a user by PIN alone. Sign-in compares the
 * typed PIN with the stored values in id order until one matches. Since no username is asked for,
 * two users must not share a PIN, so a new PIN goes through pinInUse before it is stored. The
 * functions that take an actor check the actor's role in the table, then write the row, then the
 * audit line. changeOwnPin takes no actor and relies on the current PIN and the sign-in lock
 * instead.
 */
#include "access/users.h"

#include "access/pin_verifier.h"
#include "access/signin_lock.h"
#include "data/audit.h"

namespace sv {
namespace {

constexpr const char* kBadPin = "PIN must be exactly 4 digits";

// The owner account comes only from the seed, so no write may create or promote one.
void requireStaffRole(const std::string& role) {
    if (role != "ADMIN" && role != "CASHIER") throw Error("Role must be ADMIN or CASHIER");
}

// Rights come from the table, not from what the interface remembers of the session.
void requireOwner(Core& core, const json& actor) {
    // A null actor skips the ownership check altogether, so a caller acting for a signed-in person
    // has to pass that person's id.
    if (actor.is_null()) return;
    // An actor that is not a whole number becomes a null row without a query, and is refused below
    // just like an id that has no row.
    const json row =
        actor.is_number_integer()
            ? core.db().queryOne("SELECT role FROM users WHERE id = ?", json::array({actor}))
            : json(nullptr);
    if (!row.is_object() || row["role"] != "SUPERADMIN")
        throw Error("Only the owner can manage users");
}

// Gives writeAudit a text value in place of a null actor; actorName makes the matching choice for
// the wording of the line.
json auditActor(const json& actor) {
    return actor.is_null() ? json("") : actor;
}

std::string actorName(Core& core, const json& actor) {
    return actor.is_null() ? std::string("The system") : usernameOf(core, actor);
}

json userRow(Core& core, std::int64_t userId) {
    return core.db().queryOne("SELECT id, username, role, pin FROM users WHERE id = ?",
                              json::array({userId}));
}

}  // namespace

// Copies named fields instead of the whole row, which is how findUserByPin can pass a row that
// also holds the pin column. The row must contain all four keys, because reading a missing key
// from a const json object is undefined.
json signedInUser(const json& row) {
    return json{{"id", row["id"]},
                {"username", row["username"]},
                {"role", row["role"]},
                {"totp_enrolled", row["totp_enrolled"]}};
}

json sessionUserById(Core& core, std::int64_t userId) {
    const json row = core.db().queryOne(
        "SELECT id, username, role, totp_enrolled FROM users WHERE id = ?", json::array({userId}));
    return row.is_object() ? signedInUser(row) : json(nullptr);
}

std::string usernameOf(Core& core, const json& userId) {
    const json row =
        core.db().queryOne("SELECT username FROM users WHERE id = ?", json::array({userId}));
    // The type test comes first because converting a null username to a string would throw. The
    // fallback keeps an audit line writable, for example "user 7" when row 7 is gone.
    if (row.is_object() && row["username"].is_string()) return row["username"];
    return "user " + auditUserIdText(userId);
}

json findUserByPin(Core& core, const std::string& pin) {
    if (!isFourDigitPin(pin)) return nullptr;
    Database& db = core.db();
    CryptoPort& crypto = *core.ports().crypto;
    const json users =
        db.query("SELECT id, username, role, totp_enrolled, pin FROM users ORDER BY id");
    for (const json& user : users) {
        const json& stored = user["pin"];
        // A pin that is not text is skipped, since get<std::string>() would throw on it and end
        // the search for the users after it.
        if (!stored.is_string() || !pinMatches(crypto, pin, stored.get<std::string>())) continue;
        if (isClearPin(stored.get<std::string>())) {
            // Guarded by the old value, so a PIN changed meanwhile is not overwritten.
            db.execute("UPDATE users SET pin = ? WHERE id = ? AND pin = ?",
                       json::array({makePinVerifier(crypto, pin), user["id"], stored}));
        }
        return signedInUser(user);
    }
    return nullptr;
}

// Leaving out exceptUserId lets a user be given the PIN they already have without it counting as
// taken. The default of 0 suits a new user, who has no id yet.
bool pinInUse(Core& core, const std::string& pin, std::int64_t exceptUserId) {
    CryptoPort& crypto = *core.ports().crypto;
    const json users = core.db().query("SELECT id, pin FROM users WHERE id != ? ORDER BY id",
                                       json::array({exceptUserId}));
    for (const json& user : users)
        if (user["pin"].is_string() && pinMatches(crypto, pin, user["pin"].get<std::string>()))
            return true;
    return false;
}

void createUser(Core& core, const std::string& username, const std::string& pin,
                const std::string& role, const json& actor) {
    // The format and role checks need no query, and the owner check comes before pinInUse. A
    // caller who is not an owner is therefore refused without learning whether the PIN is taken,
    // and without the cost of comparing it with each user.
    if (!isFourDigitPin(pin)) throw Error(kBadPin);
    requireStaffRole(role);
    requireOwner(core, actor);
    if (pinInUse(core, pin)) throw Error(kPinInUse);
    core.db().execute("INSERT INTO users (username, pin, role) VALUES (?, ?, ?)",
                      json::array({username, makePinVerifier(*core.ports().crypto, pin), role}));
    writeAudit(core, auditActor(actor), "USER_CREATED",
               actorName(core, actor) + " created " + username + " (" + role + ")");
}

void changePin(Core& core, std::int64_t userId, const std::string& pin, const json& actor) {
    if (!isFourDigitPin(pin)) throw Error(kBadPin);
    requireOwner(core, actor);
    const json user = userRow(core, userId);
    // An unknown id ends quietly: no error, no write and no audit line. changeRole and deleteUser
    // treat a missing row the same way.
    if (!user.is_object()) return;
    if (pinInUse(core, pin, userId)) throw Error(kPinInUse);
    // The PIN and the reset flag change in one statement, so a new PIN cannot be stored with the
    // old flag still set.
    core.db().execute("UPDATE users SET pin = ?, needs_pin_reset = 0 WHERE id = ?",
                      json::array({makePinVerifier(*core.ports().crypto, pin), userId}));
    writeAudit(
        core, auditActor(actor), "USER_PIN_CHANGED",
        actorName(core, actor) + " set a new PIN for " + user["username"].get<std::string>());
}

void changeRole(Core& core, std::int64_t userId, const std::string& role, const json& actor) {
    requireStaffRole(role);
    requireOwner(core, actor);
    const json user = userRow(core, userId);
    // Setting the role a user already has writes nothing and leaves no audit line. The UPDATE
    // repeats the SUPERADMIN test, so the rule also holds for the row as it stands at the moment
    // of writing.
    if (!user.is_object() || user["role"] == "SUPERADMIN" || user["role"] == role) return;
    core.db().execute("UPDATE users SET role = ? WHERE id = ? AND role != 'SUPERADMIN'",
                      json::array({role, userId}));
    writeAudit(core, auditActor(actor), "USER_ROLE_CHANGED",
               actorName(core, actor) + " changed " + user["username"].get<std::string>() +
                   " from " + user["role"].get<std::string>() + " to " + role);
}

void deleteUser(Core& core, std::int64_t userId, const json& actor) {
    requireOwner(core, actor);
    // Read before the delete, because the audit line below still needs the username and role once
    // the row is gone.
    const json user = userRow(core, userId);
    if (!user.is_object() || user["role"] == "SUPERADMIN") return;
    core.db().execute("DELETE FROM users WHERE id = ? AND role != 'SUPERADMIN'",
                      json::array({userId}));
    core.db().execute("DELETE FROM recovery_codes WHERE user_id = ?", json::array({userId}));
    writeAudit(core, auditActor(actor), "USER_DELETED",
               actorName(core, actor) + " deleted " + user["username"].get<std::string>() + " (" +
                   user["role"].get<std::string>() + ")");
}

void changeOwnPin(Core& core, std::int64_t userId, const std::string& currentPin,
                  const std::string& newPin) {
    // Tested before the current PIN is looked at, so during a lock even a correct PIN is turned
    // away and no further try is recorded.
    if (const std::int64_t left = lockSecondsLeft(core, LockDoor::SignIn))
        throw Error(lockMessage(LockDoor::SignIn, left));
    if (!isFourDigitPin(newPin)) throw Error(kBadPin);
    const json user = userRow(core, userId);
    if (!user.is_object()) throw Error("This user no longer exists");
    // Throws on both paths, so nothing after a call to it runs. When this try brings on a lock,
    // the lock message replaces the given reason. A badly formed new PIN is refused above without
    // passing through here, so it does not count as a try.
    const auto refuse = [&](const char* message) {
        if (const std::int64_t locked = recordWrongTry(core, LockDoor::SignIn, userId))
            throw Error(lockMessage(LockDoor::SignIn, locked));
        throw Error(message);
    };
    CryptoPort& crypto = *core.ports().crypto;
    if (!user["pin"].is_string() || !pinMatches(crypto, currentPin, user["pin"]))
        refuse("Current PIN is incorrect");
    // Reached after the current PIN has matched, so someone who does not know it gets the same
    // answer whether or not the new PIN is taken.
    if (pinInUse(core, newPin, userId)) refuse(kPinInUse);
    core.db().execute("UPDATE users SET pin = ?, needs_pin_reset = 0 WHERE id = ?",
                      json::array({makePinVerifier(crypto, newPin), userId}));
    writeAudit(core, userId, "USER_PIN_CHANGED",
               user["username"].get<std::string>() + " changed their own PIN");
}

}  // namespace sv
