/*
 * Keeps a user's unused recovery codes as rows of `recovery_codes` and makes, spends, counts and
 * clears them. A code is valid for as long as its row exists: there is no used flag, so spending
 * deletes the row and counting the rows tells how many are left. Typed text is brought to the form
 * that was hashed before it is compared.
 */
#include "access/recovery_codes.h"

#include <cctype>
#include <string_view>

#include "access/pin_verifier.h"

namespace sv {
namespace {

constexpr const char* kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // 32 characters
constexpr std::size_t kCodeLength = 10;

// The code as stored: upper case, without the dash and spaces a person may type.
std::string normalised(const std::string& code) {
    // "abcde-fgh23" becomes "ABCDEFGH23", the form the verifier was made from.
    std::string out;
    for (char c : code) {
        if (c == '-' || c == ' ') continue;
        // toupper is undefined for negative values, which a plain char above 127 can be; hence the
        // cast.
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

bool canBeCode(const std::string& code) {
    // Expects normalised text. Ten characters with a 0 or an O among them fail here, before any
    // hashing.
    if (code.size() != kCodeLength) return false;
    for (char c : code)
        if (std::string_view(kCodeAlphabet).find(c) == std::string_view::npos) return false;
    return true;
}

}  // namespace

std::vector<std::string> makeRecoveryCodes(Core& core, std::int64_t userId) {
    CryptoPort& crypto = *core.ports().crypto;
    std::vector<std::string> codes;
    std::vector<std::string> verifiers;
    for (int i = 0; i < kRecoveryCodeCount; ++i) {
        // 32 letters, so the low five bits of each random byte pick one without bias.
        const Bytes random = crypto.randomBytes(kCodeLength);
        std::string code;
        for (std::uint8_t b : random) code += kCodeAlphabet[b & 31];
        // The verifier is made from the ten letters alone. The dash is added to the displayed copy
        // only, and hashing it would make every typed code fail.
        verifiers.push_back(makeSecretVerifier(crypto, code));
        codes.push_back(code.substr(0, 5) + "-" + code.substr(5));
    }
    Database& db = core.db();
    // All random bytes and hashes are ready before this first write, so a crypto failure leaves
    // the earlier codes in place.
    db.execute("DELETE FROM recovery_codes WHERE user_id = ?", json::array({userId}));
    for (const auto& v : verifiers)
        db.execute("INSERT INTO recovery_codes (user_id, verifier) VALUES (?, ?)",
                   json::array({userId, v}));
    return codes;
}

bool spendRecoveryCode(Core& core, std::int64_t userId, const std::string& code) {
    const std::string wanted = normalised(code);
    if (!canBeCode(wanted)) return false;
    CryptoPort& crypto = *core.ports().crypto;
    const json rows =
        core.db().query("SELECT id, verifier FROM recovery_codes WHERE user_id = ? ORDER BY id",
                        json::array({userId}));
    for (const json& row : rows) {
        // Each verifier has its own salt, so every row tried costs a full derivation, up to ten
        // for a wrong code.
        if (!row["verifier"].is_string() || !secretMatches(crypto, wanted, row["verifier"]))
            continue;
        // The row goes before true is answered, so the code is already spent when the caller lets
        // the user in.
        core.db().execute("DELETE FROM recovery_codes WHERE id = ?", json::array({row["id"]}));
        return true;
    }
    return false;
}

std::int64_t recoveryCodesLeft(Core& core, std::int64_t userId) {
    // COUNT gives one row even when nothing matches, so a user without codes reads as 0.
    return core.db()
        .queryOne("SELECT COUNT(*) AS n FROM recovery_codes WHERE user_id = ?",
                  json::array({userId}))["n"]
        .get<std::int64_t>();
}

void clearRecoveryCodes(Core& core, std::int64_t userId) {
    core.db().execute("DELETE FROM recovery_codes WHERE user_id = ?", json::array({userId}));
}

}  // namespace sv
