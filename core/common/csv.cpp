/*
 * Turns texts, numbers and rupee amounts into finished CSV cells and joins them into a row.
 * Escaping is complete once a cell exists, so csvRow adds nothing but commas. Amounts too large
 * for exact paise fall back from csvAmount to csvNumber.
 */
#include "common/csv.h"

#include <cmath>
#include <cstdio>

#include "common/money.h"

namespace sv {
namespace {

bool startsLikeAFormula(const std::string& text) {
    if (text.empty()) return false;
    switch (text.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return true;
        default:
            return false;
    }
}

}  // namespace

CsvCell csvText(const std::string& text, bool alwaysQuoted) {
    // The apostrophe goes in before the quoting test: "-2,3" becomes '-2,3 and is then wrapped for
    // its comma.
    const std::string value = startsLikeAFormula(text) ? "'" + text : text;
    const bool needsQuotes = alwaysQuoted || value.find_first_of(",\"\r\n") != std::string::npos ||
                             (!value.empty() && (value.front() == ' ' || value.back() == ' '));
    if (!needsQuotes) return CsvCell(value);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return CsvCell(out);
}

CsvCell csvNumber(double value) {
    if (!std::isfinite(value)) return CsvCell("");
    char buf[64];
    // Beyond any real figure six decimals mean nothing, and %f would need hundreds of digits.
    if (std::fabs(value) >= 1e15) {
        std::snprintf(buf, sizeof buf, "%.17g", value);
        return CsvCell(buf);
    }
    // 2.5 prints as "2.500000" and is cut to "2.5". The point stops the zero loop, so 100 becomes
    // "100." and then "100".
    std::snprintf(buf, sizeof buf, "%.6f", value);
    std::string out = buf;
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
    // A tiny negative such as -0.0000001 prints as "-0.000000" and trims to "-0".
    if (out == "-0") out = "0";
    return CsvCell(out);
}

CsvCell csvAmount(double rupees) {
    // Past ten lakh crore the paise no longer fit a whole number exactly.
    if (!std::isfinite(rupees) || std::fabs(rupees) >= 1e13) return csvNumber(rupees);
    const std::int64_t paise = toPaise(rupees);
    // The sign is written apart from the digits: -5 paise divided by 100 is 0, which would lose
    // the minus.
    const std::int64_t whole = paise < 0 ? -paise : paise;
    char buf[40];
    std::snprintf(buf, sizeof buf, "%s%lld.%02lld", paise < 0 ? "-" : "",
                  static_cast<long long>(whole / 100), static_cast<long long>(whole % 100));
    return CsvCell(buf);
}

std::string csvRow(const std::vector<CsvCell>& cells) {
    std::string out;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i) out += ',';
        out += cells[i].text();
    }
    return out;
}

}  // namespace sv
