#include "data/settings.h"

#include <cstdint>

namespace sv {
namespace {

// The code point starting at `i`, and its length in bytes (1 for a stray byte).
std::uint32_t decodeAt(const std::string& s, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80           ? 1
                  : (b >> 5) == 0x6  ? 2
                  : (b >> 4) == 0xE  ? 3
                  : (b >> 3) == 0x1E ? 4
                                     : 1;
    if (n == 1 || i + n > s.size()) {
        length = 1;
        return b;
    }
    std::uint32_t cp = b & (0x7F >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    length = static_cast<std::size_t>(n);
    return cp;
}

// The blanks JavaScript's String.prototype.trim removes, which the interface always used.
bool isJsWhitespace(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

std::string trim(const std::string& s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t len = 0;
        if (!isJsWhitespace(decodeAt(s, begin, len))) break;
        begin += len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t len = 0;
        const std::uint32_t cp = decodeAt(s, start, len);
        if (start + len != end || !isJsWhitespace(cp)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

json getSettings(Session& session) {
    return session.db().query("SELECT key, value FROM settings");
}

std::string normaliseStoreName(const std::string& value) {
    const std::string trimmed = trim(value);
    const bool prefixed = trimmed.size() >= 4 && upper(trimmed[0]) == 'Z' &&
                          upper(trimmed[1]) == 'N' && upper(trimmed[2]) == 'T' && trimmed[3] == ' ';
    return prefixed ? trimmed : trim("ZNT " + trimmed);
}

std::string setSetting(Session& session, const std::string& key, const std::string& value) {
    const std::string stored = key == "store_name" ? normaliseStoreName(value) : value;
    session.db().execute(
        "INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, CURRENT_TIMESTAMP)",
        json::array({key, stored}));
    return stored;
}

}  // namespace sv
