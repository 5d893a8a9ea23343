// Time-based one-time codes (RFC 6238 with HMAC-SHA1) and the owner's stored second factor.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/core.h"

namespace sv {

// RFC 4648 alphabet, most significant bits first, no "=" padding.
std::string base32Encode(const Bytes& bytes);
// Characters outside A-Z and 2-7 (lower case and "=" included) are skipped; left-over bits
// are dropped.
Bytes base32Decode(const std::string& text);

// "otpauth://totp/{issuer}:{account}?secret=...&issuer=...&algorithm=SHA1&digits=6&period=30",
// issuer and account percent-encoded as URI components.
std::string buildOtpauthUri(const std::string& account, const std::string& secret,
                            const std::string& issuer = "Storvane");

// 20 secure random bytes from the crypto port, as base32 (32 characters).
std::string generateTotpSecret(CryptoPort& crypto);

// The six-digit code of a 30-second step counted from the Unix epoch.
std::string totpCodeAtStep(CryptoPort& crypto, const std::string& secret, std::uint64_t step);
std::string totpCode(CryptoPort& crypto, const std::string& secret, std::int64_t timeMs);

// Accepts the code of the step before, of, or after timeMs. Anything but six digits is refused
// before any HMAC is computed.
bool verifyTotp(CryptoPort& crypto, const std::string& secret, const std::string& code,
                std::int64_t timeMs);

// The users-table side. A missing user reads as not enrolled and without a secret.
bool isTotpEnrolled(Core& core, std::int64_t userId);
void setTotpSecret(Core& core, std::int64_t userId, const std::string& secret);
// Enrols the user and answers ten new recovery codes, the only time they are seen in clear
// (none for a missing user). Writes TOTP_ENABLED.
std::vector<std::string> markTotpEnrolled(Core& core, std::int64_t userId);
std::optional<std::string> getTotpSecret(Core& core, std::int64_t userId);
// Clears the secret and the enrolment together, so neither is left without the other, and the
// recovery codes with them. Writes TOTP_DISABLED when the user was enrolled.
void disableTotp(Core& core, std::int64_t userId);
// The code step at sign-in, checked against the stored secret without handing it out:
// nothing when no secret is stored, else whether the code is accepted now.
std::optional<bool> verifyUserTotp(Core& core, std::int64_t userId, const std::string& code);

// Now as the clock port tells it, in milliseconds.
std::int64_t nowMs(Core& core);

}  // namespace sv
