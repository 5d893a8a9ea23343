// PIN verifiers: what the `pin` columns hold instead of a PIN. Shared by users, salesmen and
// the installation's initial PINs.
#pragma once

#include <string>

#include "common/core.h"

namespace sv {

// The cost of new verifiers. A four-digit PIN has only 10,000 values, so no count makes a stolen
// verifier safe; it only makes trying them all slower. Set as high as a sign-in that tries 20
// verifiers allows within 300 ms in the web view's JavaScript PBKDF2 (tools/bench/signin.mjs).
inline constexpr int kPinIterations = 10000;

bool isFourDigitPin(const std::string& pin);

// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>": never four characters long.
std::string makePinVerifier(CryptoPort& crypto, const std::string& pin);

// Checks a PIN against a stored value: a verifier, or a clear four-digit PIN of earlier releases.
// Anything but four digits matches nothing and costs nothing.
bool pinMatches(CryptoPort& crypto, const std::string& pin, const std::string& stored);

// The same scheme for other one-time secrets (recovery codes): no clear form is accepted.
std::string makeSecretVerifier(CryptoPort& crypto, const std::string& secret);
bool secretMatches(CryptoPort& crypto, const std::string& secret, const std::string& stored);

// A stored value that is a PIN in clear (exactly four decimal digits).
bool isClearPin(const std::string& stored);

// Validates the three initial PINs of an installation and returns their verifiers.
// Fails with "Each PIN must be exactly 4 digits" or "The three PINs must be different".
InitialPins makeInitialPins(CryptoPort& crypto, const std::string& owner, const std::string& admin,
                            const std::string& cashier);

}  // namespace sv
