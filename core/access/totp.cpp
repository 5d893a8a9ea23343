/*
 * Computes and checks time-based codes and keeps each user's secret and enrolment flag in the
 * `users` table. The upper part is plain calculation: a time becomes a 30-second step, the step
 * and decoded secret go through HMAC-SHA1, and six digits are cut from the result. The lower part
 * applies this to stored users and the clock port. Enrolment takes two calls, setTotpSecret and
 * then markTotpEnrolled, which also makes the recovery codes; disableTotp undoes both.
 */
#include "access/totp.h"

#include <cstdio>

#include "access/recovery_codes.h"
#include "access/users.h"
#include "data/audit.h"

namespace sv {
namespace {

constexpr const char* kBase32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
constexpr std::int64_t kStepMs = 30000;
constexpr std::size_t kSecretBytes = 20;
constexpr std::size_t kDigits = 6;

int base32Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '2' && c <= '7') return c - '2' + 26;
    return -1;
}

// encodeURIComponent: everything but A-Z a-z 0-9 - _ . ! ~ * ' ( ) as %XX of its UTF-8 bytes.
std::string uriComponent(const std::string& text) {
    static const std::string kept =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.!~*'()";
    std::string out;
    // Read as unsigned so that bytes above 127 print as two hex digits: a space becomes %20 and
    // "é" in UTF-8 becomes %C3%A9.
    for (unsigned char c : text) {
        if (kept.find(static_cast<char>(c)) != std::string::npos && c != 0) {
            out += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

bool isSixDigits(const std::string& code) {
    if (code.size() != kDigits) return false;
    for (char c : code)
        if (c < '0' || c > '9') return false;
    return true;
}

std::int64_t stepOf(std::int64_t timeMs) {
    // Division rounds towards zero, so without this test -1 ms would land in step 0 as if it were
    // a valid time.
    if (timeMs < 0) throw Error("Time must not be before 1970");
    return timeMs / kStepMs;
}

}  // namespace

std::string base32Encode(const Bytes& bytes) {
    std::string out;
    unsigned buffer = 0;
    int bits = 0;
    // The single byte 102 gives 12, "M", and leaves three bits; these are filled up with zeros to
    // 24, "Y". Older bits may fall off the top of `buffer`, but they have already been written.
    for (std::uint8_t b : bytes) {
        buffer = (buffer << 8) | b;
        bits += 8;
        while (bits >= 5) {
            bits -= 5;
            out += kBase32[(buffer >> bits) & 31];
        }
    }
    if (bits > 0) out += kBase32[(buffer << (5 - bits)) & 31];
    return out;
}

Bytes base32Decode(const std::string& text) {
    Bytes out;
    unsigned buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int v = base32Value(c);
        // Skipping instead of failing lets a secret be written in groups with spaces or dashes.
        if (v < 0) continue;
        buffer = (buffer << 5) | static_cast<unsigned>(v);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

std::string buildOtpauthUri(const std::string& account, const std::string& secret,
                            const std::string& issuer) {
    const std::string i = uriComponent(issuer);
    // The secret goes in unescaped, as base32 characters need no encoding. The issuer appears
    // twice, as label prefix and as parameter, from the same encoded text.
    return "otpauth://totp/" + i + ":" + uriComponent(account) + "?secret=" + secret +
           "&issuer=" + i + "&algorithm=SHA1&digits=6&period=30";
}

std::string generateTotpSecret(CryptoPort& crypto) {
    return base32Encode(crypto.randomBytes(kSecretBytes));
}

std::string totpCodeAtStep(CryptoPort& crypto, const std::string& secret, std::uint64_t step) {
    Bytes counter(8);
    // The step is laid out as eight bytes, highest first: step 258 ends in 1, 2 after six zeros.
    // Another byte order would give codes no authenticator app shows.
    for (int i = 7; i >= 0; --i, step >>= 8) counter[i] = static_cast<std::uint8_t>(step & 0xFF);
    const Bytes h = crypto.hmacSha1(base32Decode(secret), counter);
    // The offset below is at most 15 and four bytes are read from it, so the last index is 18; a
    // shorter result could be read past its end.
    if (h.size() < 20) throw Error("HMAC-SHA1 gave " + std::to_string(h.size()) + " bytes");
    const std::size_t offset = h[h.size() - 1] & 0x0F;
    // Masking the top bit leaves a 31-bit number, so the code does not depend on signed or
    // unsigned arithmetic.
    const std::uint32_t binary = (static_cast<std::uint32_t>(h[offset] & 0x7F) << 24) |
                                 (static_cast<std::uint32_t>(h[offset + 1]) << 16) |
                                 (static_cast<std::uint32_t>(h[offset + 2]) << 8) |
                                 static_cast<std::uint32_t>(h[offset + 3]);
    char code[12];
    // Leading zeros belong to the code: 1000042 leaves 42, which is written "000042" and compared
    // as text.
    std::snprintf(code, sizeof code, "%06u", static_cast<unsigned>(binary % 1000000));
    return code;
}

std::string totpCode(CryptoPort& crypto, const std::string& secret, std::int64_t timeMs) {
    return totpCodeAtStep(crypto, secret, static_cast<std::uint64_t>(stepOf(timeMs)));
}

bool verifyTotp(CryptoPort& crypto, const std::string& secret, const std::string& code,
                std::int64_t timeMs) {
    // Only six digits can ever match, so nothing else is worth an HMAC.
    if (!isSixDigits(code)) return false;
    const std::int64_t step = stepOf(timeMs);
    bool match = false;
    // All three steps are computed, so the time taken says nothing about which one matched.
    for (std::int64_t s = step - 1; s <= step + 1; ++s) {
        // In the first 30 seconds after the epoch the step before is -1, which would turn into a
        // huge counter when made unsigned.
        if (s < 0) continue;
        match |= totpCodeAtStep(crypto, secret, static_cast<std::uint64_t>(s)) == code;
    }
    return match;
}

std::int64_t nowMs(Core& core) {
    return core.ports().clock->nowUtcSeconds() * 1000;
}

bool isTotpEnrolled(Core& core, std::int64_t userId) {
    const json row =
        core.db().queryOne("SELECT totp_enrolled FROM users WHERE id = ?", json::array({userId}));
    return row.is_object() && row["totp_enrolled"] == 1;
}

void setTotpSecret(Core& core, std::int64_t userId, const std::string& secret) {
    // The flag and the recovery codes stay as they are. verifyUserTotp looks only at the secret,
    // so a first code can be tried before enrolment.
    core.db().execute("UPDATE users SET totp_secret = ? WHERE id = ?",
                      json::array({secret, userId}));
}

std::vector<std::string> markTotpEnrolled(Core& core, std::int64_t userId) {
    // An UPDATE of a missing user changes nothing without complaint, but the recovery codes would
    // still be inserted under that id.
    if (core.db().queryOne("SELECT id FROM users WHERE id = ?", json::array({userId})).is_null())
        return {};
    // The codes are stored before the flag is set, so a failure while making them does not leave
    // the user newly enrolled without any.
    std::vector<std::string> codes = makeRecoveryCodes(core, userId);
    core.db().execute("UPDATE users SET totp_enrolled = 1 WHERE id = ?", json::array({userId}));
    writeAudit(core, userId, "TOTP_ENABLED",
               usernameOf(core, userId) + " enabled two-factor sign-in");
    return codes;
}

std::optional<std::string> getTotpSecret(Core& core, std::int64_t userId) {
    const json row =
        core.db().queryOne("SELECT totp_secret FROM users WHERE id = ?", json::array({userId}));
    if (!row.is_object() || !row["totp_secret"].is_string()) return std::nullopt;
    std::string secret = row["totp_secret"].get<std::string>();
    // disableTotp writes empty text rather than NULL, so both have to read as no secret.
    if (secret.empty()) return std::nullopt;
    return secret;
}

void disableTotp(Core& core, std::int64_t userId) {
    // Must be read before the UPDATE clears the flag; afterwards no TOTP_DISABLED row would be
    // written.
    const bool wasEnrolled = isTotpEnrolled(core, userId);
    core.db().execute("UPDATE users SET totp_secret = '', totp_enrolled = 0 WHERE id = ?",
                      json::array({userId}));
    clearRecoveryCodes(core, userId);
    if (wasEnrolled)
        writeAudit(core, userId, "TOTP_DISABLED",
                   usernameOf(core, userId) + " disabled two-factor sign-in");
}

std::optional<bool> verifyUserTotp(Core& core, std::int64_t userId, const std::string& code) {
    const auto secret = getTotpSecret(core, userId);
    if (!secret) return std::nullopt;
    return verifyTotp(*core.ports().crypto, *secret, code, nowMs(core));
}

}  // namespace sv
