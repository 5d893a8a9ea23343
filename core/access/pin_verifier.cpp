/*
 * Turns PINs and other short secrets into salted PBKDF2-SHA256 text and checks secrets against it.
 * The text carries its own scheme, iteration count and salt, so secretMatches can repeat the
 * derivation from the stored value alone and compare the hashes. The PIN functions are a thin
 * layer on top that adds the four-digit rule and the clear form. Nothing here touches the
 * database; storing the text is the caller's part.
 */
#include "access/pin_verifier.h"

#include <cstring>

namespace sv {
namespace {

constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;
constexpr const char* kScheme = "pbkdf2-sha256";

const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string base64(const Bytes& in) {
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round to a huge number for an input
    // shorter than two bytes. The one or two bytes left over are padded below: the single byte 77
    // gives "TQ==".
    for (; i + 2 < in.size(); i += 3) {
        const unsigned v = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += kAlphabet[(v >> s) & 63];
    }
    if (i < in.size()) {
        unsigned v = in[i] << 16;
        if (i + 1 < in.size()) v |= in[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Reverses base64: "TQ==" gives 19 and 16, twelve bits, of which the top eight are 77 and the last
// four are dropped. On false, `out` may hold part of the result and must not be used.
bool unbase64(const std::string& in, Bytes& out) {
    out.clear();
    unsigned v = 0;
    int bits = 0;
    for (char c : in) {
        if (c == '=') break;
        const char* p = std::strchr(kAlphabet, c);
        // strchr also finds the terminating zero of the alphabet, so without the test of `c` a
        // zero byte would pass as value 64.
        if (!p || !c) return false;
        v = (v << 6) | static_cast<unsigned>(p - kAlphabet);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((v >> bits) & 0xFF));
        }
    }
    return true;
}

// Each verifier carries its own count, so a change of kPinIterations leaves older ones valid. A
// count beyond any we would write is refused rather than left to stall the sign-in.
int parseIterations(const std::string& text) {
    constexpr int kMaxIterations = 10000000;
    // Eight digits reach 99,999,999 at most, which fits an int, so the sum cannot overflow before
    // the limit is tested. Zero means unusable, and secretMatches treats it as no match.
    if (text.empty() || text.size() > 8) return 0;
    int n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return 0;
        n = n * 10 + (c - '0');
    }
    return n <= kMaxIterations ? n : 0;
}

bool constantTimeEqual(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size()) return false;
    unsigned diff = 0;
    // Differences are gathered over the full length instead of stopping at the first, so the time
    // taken does not tell how many leading bytes agree.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= a[i] ^ b[i];
    return diff == 0;
}

}  // namespace

bool isFourDigitPin(const std::string& pin) {
    // A PIN is text, not a number: "0042" is valid and differs from "42".
    if (pin.size() != 4) return false;
    for (char c : pin)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isClearPin(const std::string& stored) {
    return isFourDigitPin(stored);
}

std::string makePinVerifier(CryptoPort& crypto, const std::string& pin) {
    return makeSecretVerifier(crypto, pin);
}

std::string makeSecretVerifier(CryptoPort& crypto, const std::string& secret) {
    // A new salt each time gives the same secret a different verifier on every call, so two
    // verifiers cannot be compared as text; only secretMatches can tell.
    const Bytes salt = crypto.randomBytes(kSaltBytes);
    const Bytes hash = crypto.pbkdf2Sha256(secret, salt, kPinIterations, kHashBytes);
    return std::string(kScheme) + "$" + std::to_string(kPinIterations) + "$" + base64(salt) + "$" +
           base64(hash);
}

bool pinMatches(CryptoPort& crypto, const std::string& pin, const std::string& stored) {
    if (!isFourDigitPin(pin)) return false;
    // A clear value has no "$", so secretMatches would refuse it; it has to be compared here.
    if (isClearPin(stored)) return pin == stored;
    return secretMatches(crypto, pin, stored);
}

bool secretMatches(CryptoPort& crypto, const std::string& secret, const std::string& stored) {
    // scheme$iterations$salt$hash
    const auto p1 = stored.find('$');
    // A failed search is passed along, since npos + 1 wraps to 0 and would restart the search at
    // the beginning. One test of p3 then covers all three separators.
    const auto p2 = p1 == std::string::npos ? p1 : stored.find('$', p1 + 1);
    const auto p3 = p2 == std::string::npos ? p2 : stored.find('$', p2 + 1);
    if (p3 == std::string::npos || stored.compare(0, p1, kScheme) != 0) return false;
    const int iterations = parseIterations(stored.substr(p1 + 1, p2 - p1 - 1));
    Bytes salt, expected;
    // An empty hash must be refused: it would ask for zero derived bytes, and two empty values
    // compare equal for whatever secret was typed.
    if (iterations <= 0 || !unbase64(stored.substr(p2 + 1, p3 - p2 - 1), salt) ||
        !unbase64(stored.substr(p3 + 1), expected) || expected.empty())
        return false;
    return constantTimeEqual(crypto.pbkdf2Sha256(secret, salt, iterations, expected.size()),
                             expected);
}

InitialPins makeInitialPins(CryptoPort& crypto, const std::string& owner, const std::string& admin,
                            const std::string& cashier) {
    if (!isFourDigitPin(owner) || !isFourDigitPin(admin) || !isFourDigitPin(cashier))
        throw Error("Each PIN must be exactly 4 digits");
    // Equality has to be tested on the clear PINs, because salted verifiers of equal PINs differ.
    if (owner == admin || owner == cashier || admin == cashier)
        throw Error("The three PINs must be different");
    return InitialPins{makePinVerifier(crypto, owner), makePinVerifier(crypto, admin),
                       makePinVerifier(crypto, cashier)};
}

}  // namespace sv
