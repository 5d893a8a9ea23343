/*
 * Gives the customer services their text, time and number conversions. Trimming and blank removal
 * share one UTF-8 decoder, so multi-byte blanks are handled as whole characters. Times and
 * formatted amounts come through the session's ports, while the other helpers depend on their
 * arguments alone.
 */
#include "customers/common.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace sv::customers {
namespace {

// Besides the ASCII blanks this covers the no-break space, the Unicode space characters, the line
// and paragraph separators and the byte order mark.
bool isBlank(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
           cp == 0x205F || cp == 0x3000 || cp == 0xFEFF;
}

// Needs i below s.size(). The high bits of the first byte give the length; a stray or cut-off
// sequence yields its first byte with length 1, so a caller's loop still moves forward.
std::uint32_t codePointAt(const std::string& s, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t n = b < 0x80           ? 1
                          : (b >> 5) == 0x6  ? 2
                          : (b >> 4) == 0xE  ? 3
                          : (b >> 3) == 0x1E ? 4
                                             : 1;
    if (n == 1 || i + n > s.size()) {
        length = 1;
        return b;
    }
    // The shift leaves just the payload bits of the first byte: 0x1F for two bytes, 0x0F for
    // three, 0x07 for four. The bytes E3 80 80 give 3, then 0xC0, then 0x3000, an ideographic
    // space.
    std::uint32_t cp = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    length = n;
    return cp;
}

}  // namespace

std::string trim(const std::string& s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t len = 0;
        if (!isBlank(codePointAt(s, begin, len))) break;
        begin += len;
    }
    std::size_t end = s.size();
    while (end > begin) {
        // Steps back over continuation bytes (10xxxxxx) to the byte that starts the last
        // character.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
        std::size_t len = 0;
        const std::uint32_t cp = codePointAt(s, start, len);
        // The decoded character must end exactly at `end`; otherwise the tail is malformed and
        // stays as it is.
        if (start + len != end || !isBlank(cp)) break;
        end = start;
    }
    return s.substr(begin, end - begin);
}

// Drops blanks inside the text as well as at its ends, copying the other characters with all their
// bytes.
std::string removeBlanks(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = 0;
        if (!isBlank(codePointAt(s, i, len))) out.append(s, i, len);
        i += len;
    }
    return out;
}

// Bytes of multi-byte characters lie outside a to z, so UTF-8 text stays intact.
std::string upperAscii(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

std::string utcStamp(std::int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string nowStamp(Session& session) {
    return utcStamp(session.ports().clock->nowUtcSeconds());
}

std::string utcToday(Session& session) {
    // The first ten characters of a stamp are its date.
    return nowStamp(session).substr(0, 10);
}

std::string wholeAmount(Session& session, double rupees) {
    // Rounding comes before formatting, so the decimals cut below are zeros: 1999.5 is formatted
    // as 2000. Text with another ending is returned whole.
    const double whole = std::round(rupees);  // half away from zero
    std::string text = session.ports().amount->format(whole);
    // The port writes two decimals; a whole amount's ".00" goes.
    if (text.size() > 3 && text.compare(text.size() - 3, 3, ".00") == 0)
        text.erase(text.size() - 3);
    return text;
}

std::string numberText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "true" : "false";
    if (value.is_null()) return "null";
    if (value.is_number_float()) {
        const double d = value.get<double>();
        // The range test comes before the cast to an integer; larger, fractional and non-finite
        // values go to dump().
        if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 1e15)
            return std::to_string(static_cast<long long>(d));
    }
    return value.dump();
}

// Scans sign, digits, point and exponent by hand and ignores what follows, so "12 pcs" gives 12.
std::optional<double> parseDecimal(const std::string& text) {
    const std::string s = trim(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t intStart = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    std::size_t digits = i - intStart;
    if (i < s.size() && s[i] == '.') {
        const std::size_t fracStart = ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
        digits += i - fracStart;
    }
    // At least one digit is needed on either side of the point: ".5" passes, "+." does not.
    if (digits == 0) return std::nullopt;
    std::size_t end = i;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        const std::size_t expStart = j;
        while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
        // An exponent without digits is left out, so "2e" reads as 2.
        if (j > expStart) end = j;
    }
    // The matched text is plain decimal, so strtod reads exactly it (the C locale's point).
    return std::strtod(s.substr(0, end).c_str(), nullptr);
}

double round2(double value) {
    return std::round(value * 100.0) / 100.0;
}

std::optional<double> asNumber(const json& value) {
    if (value.is_number()) return value.get<double>();
    return std::nullopt;
}

// Integers pass unchanged and floats are rounded to the nearest whole number. Text gives nullopt
// even when it holds digits.
std::optional<std::int64_t> asId(const json& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_float())
        return static_cast<std::int64_t>(std::llround(value.get<double>()));
    return std::nullopt;
}

}  // namespace sv::customers
