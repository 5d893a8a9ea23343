#include "access/users.h"

#include "access/pin_verifier.h"

namespace sv {
namespace {

constexpr const char* kBadPin = "PIN must be exactly 4 digits";

// The owner account comes only from the seed, so no write may create or promote one.
void requireStaffRole(const std::string& role) {
    if (role != "ADMIN" && role != "CASHIER") throw Error("Role must be ADMIN or CASHIER");
}

}  // namespace

json signedInUser(const json& row) {
    return json{{"id", row["id"]},
                {"username", row["username"]},
                {"role", row["role"]},
                {"totp_enrolled", row["totp_enrolled"]}};
}

json findUserByPin(Core& core, const std::string& pin) {
    if (!isFourDigitPin(pin)) return nullptr;
    Database& db = core.db();
    CryptoPort& crypto = *core.ports().crypto;
    const json users =
        db.query("SELECT id, username, role, totp_enrolled, pin FROM users ORDER BY id");
    for (const json& user : users) {
        const json& stored = user["pin"];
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

void createUser(Core& core, const std::string& username, const std::string& pin,
                const std::string& role) {
    if (!isFourDigitPin(pin)) throw Error(kBadPin);
    requireStaffRole(role);
    core.db().execute("INSERT INTO users (username, pin, role) VALUES (?, ?, ?)",
                      json::array({username, makePinVerifier(*core.ports().crypto, pin), role}));
}

void changePin(Core& core, std::int64_t userId, const std::string& pin) {
    if (!isFourDigitPin(pin)) throw Error(kBadPin);
    core.db().execute("UPDATE users SET pin = ?, needs_pin_reset = 0 WHERE id = ?",
                      json::array({makePinVerifier(*core.ports().crypto, pin), userId}));
}

void changeRole(Core& core, std::int64_t userId, const std::string& role) {
    requireStaffRole(role);
    core.db().execute("UPDATE users SET role = ? WHERE id = ? AND role != 'SUPERADMIN'",
                      json::array({role, userId}));
}

void deleteUser(Core& core, std::int64_t userId) {
    core.db().execute("DELETE FROM users WHERE id = ? AND role != 'SUPERADMIN'",
                      json::array({userId}));
}

}  // namespace sv
