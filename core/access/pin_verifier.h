// PIN verifiers: what the `pin` columns hold instead of a PIN. Shared by users, salesmen and
// the installation's initial PINs.
#pragma once

#include <string>

#include "api/session.h"

namespace sv {

bool isFourDigitPin(const std::string& pin);

// "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>": never four characters long.
std::string makePinVerifier(CryptoPort& crypto, const std::string& pin);

// Checks a PIN against a stored value: a verifier, or a clear four-digit PIN of earlier releases.
bool pinMatches(CryptoPort& crypto, const std::string& pin, const std::string& stored);

// A stored value that is a PIN in clear (exactly four decimal digits).
bool isClearPin(const std::string& stored);

// Validates the three initial PINs of an installation and returns their verifiers.
// Fails with "Each PIN must be exactly 4 digits" or "The three PINs must be different".
InitialPins makeInitialPins(CryptoPort& crypto, const std::string& owner, const std::string& admin,
                            const std::string& cashier);

}  // namespace sv
