#include "api/operations.h"

#include "access/pin_verifier.h"
#include "access/totp.h"
#include "access/users.h"

namespace sv {
namespace {

Bytes argBytes(const json& args, std::size_t index) {
    const json& v = arg(args, index);
    const std::string bad = "Argument " + std::to_string(index + 1) + " must be a list of bytes";
    if (!v.is_array()) throw Error(bad);
    Bytes out;
    for (const json& b : v) {
        if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255)
            throw Error(bad);
        out.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
    }
    return out;
}

json optionalText(const std::optional<std::string>& text) {
    return text ? json(*text) : json(nullptr);
}

}  // namespace

void registerAccessOperations(Registry& r) {
    // The installation's initial PINs, checked and turned into verifiers; the PINs go no further.
    r.add("makeInitialPins", [](Session& s, const json& a) {
        const auto pins =
            makeInitialPins(*s.ports().crypto, argString(a, 0), argString(a, 1), argString(a, 2));
        return json{{"owner", pins.owner}, {"admin", pins.admin}, {"cashier", pins.cashier}};
    });

    // Users. A PIN that is not text is no PIN: it matches nobody and is refused on writes.
    r.add("findUserByPin",
          [](Session& s, const json& a) { return findUserByPin(s, argStringOr(a, 0, "")); });
    r.add("listUsers", [](Session& s, const json&) {
        return s.db().query(
            "SELECT id, username, role, totp_enrolled FROM users ORDER BY role DESC");
    });
    r.add("createUser", [](Session& s, const json& a) {
        createUser(s, argString(a, 0), argStringOr(a, 1, ""), argString(a, 2));
        return json(nullptr);
    });
    r.add("changePin", [](Session& s, const json& a) {
        changePin(s, argInt(a, 0), argStringOr(a, 1, ""));
        return json(nullptr);
    });
    r.add("changeRole", [](Session& s, const json& a) {
        changeRole(s, argInt(a, 0), argString(a, 1));
        return json(nullptr);
    });
    r.add("deleteUser", [](Session& s, const json& a) {
        deleteUser(s, argInt(a, 0));
        return json(nullptr);
    });

    // Two-factor codes; time is the clock port's unless a time in milliseconds is given.
    r.add("base32Encode",
          [](Session&, const json& a) { return json(base32Encode(argBytes(a, 0))); });
    r.add("base32Decode", [](Session&, const json& a) {
        json out = json::array();
        for (std::uint8_t b : base32Decode(argString(a, 0))) out.push_back(b);
        return out;
    });
    r.add("buildOtpauthUri", [](Session&, const json& a) {
        return json(buildOtpauthUri(argString(a, 0), argString(a, 1),
                                    hasArg(a, 2) ? argString(a, 2) : "Storvane"));
    });
    r.add("generateTotpSecret",
          [](Session& s, const json&) { return json(generateTotpSecret(*s.ports().crypto)); });
    r.add("totpCode", [](Session& s, const json& a) {
        const std::int64_t time = hasArg(a, 1) ? argInt(a, 1) : nowMs(s);
        return json(totpCode(*s.ports().crypto, argString(a, 0), time));
    });
    r.add("verifyTotp", [](Session& s, const json& a) {
        return json(
            verifyTotp(*s.ports().crypto, argString(a, 0), argStringOr(a, 1, ""), nowMs(s)));
    });
    r.add("isTotpEnrolled",
          [](Session& s, const json& a) { return json(isTotpEnrolled(s, argInt(a, 0))); });
    r.add("setTotpSecret", [](Session& s, const json& a) {
        setTotpSecret(s, argInt(a, 0), argString(a, 1));
        return json(nullptr);
    });
    r.add("markTotpEnrolled", [](Session& s, const json& a) {
        markTotpEnrolled(s, argInt(a, 0));
        return json(nullptr);
    });
    r.add("getTotpSecret",
          [](Session& s, const json& a) { return optionalText(getTotpSecret(s, argInt(a, 0))); });
    r.add("disableTotp", [](Session& s, const json& a) {
        disableTotp(s, argInt(a, 0));
        return json(nullptr);
    });
    r.add("verifyUserTotp", [](Session& s, const json& a) {
        const auto ok = verifyUserTotp(s, argInt(a, 0), argStringOr(a, 1, ""));
        return ok ? json(*ok) : json(nullptr);
    });
}

}  // namespace sv
