/*
 * Decodes UTF-8 one code point at a time and builds blank removal on that, with ASCII-only case
 * folding beside it. trim and removeBlanks step by the length codePointAt reports, so a multi-byte
 * character is dropped or kept whole. Malformed bytes do not fail; they advance by one.
 */
#include "data/text.h"

namespace sv {

bool isBlankCodePoint(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

std::uint32_t codePointAt(const std::string& s, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80           ? 1
                          : (b >> 5) == 0x6  ? 2
                          : (b >> 4) == 0xE  ? 3
                          : (b >> 3) == 0x1E ? 4
                                             : 1;
    // A sequence cut off by the end of the string is read as a single byte, so the loop below
    // cannot run past the end.
    if (n == 1 || i + n > s.size()) {
        length = 1;
        return b;
    }
    // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    // C2 A0 gives 2 << 6 | 0x20 = 0xA0, the no-break space.
    std::uint32_t cp = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    length = n;
    return cp;
}

std::string trim(const std::string& s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t len = 0;
        if (!isBlankCodePoint(codePointAt(s, begin, len))) break;
        begin += len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Backs up over continuation bytes (10xxxxxx) to the lead byte of the last character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t len = 0;
        const std::uint32_t cp = codePointAt(s, start, len);
        // If the decoded length does not reach `end`, the tail is malformed and stays in place.
        if (start + len != end || !isBlankCodePoint(cp)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

std::string removeBlanks(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        if (!isBlankCodePoint(codePointAt(s, i, len))) out.append(s, i, len);
        i += len;
    }
    return out;
}

std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

void appendLowerAscii(std::string& out, const unsigned char* text, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    }
}

}  // namespace sv
