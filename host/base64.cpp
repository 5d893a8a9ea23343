/*
 * Converts bytes to padded Base64 and back, using one alphabet and a reverse table derived from it
 * at compile time. Both directions work out the exact output size first, run a loop over complete
 * groups and treat the padded end separately.
 */
#include "base64.h"

#include <array>

namespace sv::host {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// With 256 entries, any unsigned char is a valid index. Characters outside the alphabet, "=" among
// them, give -1.
constexpr std::array<int, 256> makeReverse() {
    std::array<int, 256> table{};
    for (auto& v : table) v = -1;
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    return table;
}
constexpr auto kReverse = makeReverse();

}  // namespace

// Writes by index into a buffer sized once: images of tens of MiB cross here on every save.
std::string base64Encode(std::string_view bytes) {
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    std::string out((bytes.size() + 2) / 3 * 4, '\0');
    // Plain char may be signed, and bytes above 127 would then spoil the shifts.
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    char* o = out.data();
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3, o += 4) {
        // "Man" is 0x4D616E, which splits into 19, 22, 5 and 46, giving "TWFu".
        const unsigned v = in[i] << 16 | in[i + 1] << 8 | in[i + 2];
        o[0] = kAlphabet[v >> 18 & 63];
        o[1] = kAlphabet[v >> 12 & 63];
        o[2] = kAlphabet[v >> 6 & 63];
        o[3] = kAlphabet[v & 63];
    }
    // One or two bytes are left; a lone "M" gives 19 and 16, hence "TQ==".
    if (i < bytes.size()) {
        const bool two = i + 1 < bytes.size();
        const unsigned v = in[i] << 16 | (two ? in[i + 1] << 8 : 0);
        o[0] = kAlphabet[v >> 18 & 63];
        o[1] = kAlphabet[v >> 12 & 63];
        o[2] = two ? kAlphabet[v >> 6 & 63] : '=';
        o[3] = '=';
    }
    return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    // Text that is not empty has at least four characters here, so size() - 2 is in range.
    if (!text.empty() && text.back() == '=') pad = text[text.size() - 2] == '=' ? 2 : 1;
    std::string out(text.size() / 4 * 3 - pad, '\0');
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    char* o = out.data();
    const std::size_t full = text.size() - (pad ? 4 : 0);  // quads without padding
    for (std::size_t i = 0; i < full; i += 4, o += 3) {
        const int a = kReverse[in[i]], b = kReverse[in[i + 1]], c = kReverse[in[i + 2]],
                  d = kReverse[in[i + 3]];
        // A single -1 makes the combined value negative, so one test covers all four characters
        // and also refuses "=" before the end.
        if ((a | b | c | d) < 0) return std::nullopt;
        const unsigned n = static_cast<unsigned>(a << 18 | b << 12 | c << 6 | d);
        o[0] = static_cast<char>(n >> 16);
        o[1] = static_cast<char>(n >> 8 & 0xFF);
        o[2] = static_cast<char>(n & 0xFF);
    }
    if (pad) {
        const std::size_t i = full;
        const int a = kReverse[in[i]], b = kReverse[in[i + 1]];
        // With two "=" the third character is already known to be padding, so it must not be
        // looked up.
        const int c = pad == 1 ? kReverse[in[i + 2]] : 0;
        if ((a | b | c) < 0 || in[i + 3] != '=') return std::nullopt;
        const unsigned n = static_cast<unsigned>(a << 18 | b << 12 | c << 6);
        o[0] = static_cast<char>(n >> 16);
        if (pad == 1) o[1] = static_cast<char>(n >> 8 & 0xFF);
    }
    return out;
}

}  // namespace sv::host
