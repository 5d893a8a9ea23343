#include "access/pin_verifier.h"
#include "api/operations.h"

namespace sv {

void registerAccessOperations(Registry& r) {
    // The installation's initial PINs, checked and turned into verifiers; the PINs go no further.
    r.add("makeInitialPins", [](Session& s, const json& a) {
        const auto pins = makeInitialPins(*s.ports().crypto, argString(a, 0), argString(a, 1),
                                          argString(a, 2));
        return json{{"owner", pins.owner}, {"admin", pins.admin}, {"cashier", pins.cashier}};
    });

    // Users: the PIN is stored only as its verifier; needs_pin_reset takes its default.
    r.add("createUser", [](Session& s, const json& a) {
        const std::string pin = argStringOr(a, 1, "");
        if (!isFourDigitPin(pin)) throw Error("PIN must be exactly 4 digits");
        const std::string username = argString(a, 0);
        const std::string role = argString(a, 2);
        s.db().execute("INSERT INTO users (username, pin, role) VALUES (?, ?, ?)",
                       json::array({username, makePinVerifier(*s.ports().crypto, pin), role}));
        return json(nullptr);
    });
    r.add("listUsers", [](Session& s, const json&) {
        return s.db().query("SELECT id, username, role, totp_enrolled FROM users ORDER BY role DESC");
    });
}

}  // namespace sv
