/*
 * Turns typed state names into GST state codes and tests whether a GSTIN is well formed. stateCode
 * compares names only after the typed one and the table's have gone through the same
 * normalisation; isStateCode scans the same table's codes plus a few that have no name.
 * gstinProblem runs its tests from cheap to specific and relies on isStateCode and
 * gstinCheckCharacter for the last two. The tables are constant, and the function-local statics
 * are built on first use.
 */
#include "reports/gstin.h"

#include <cctype>
#include <regex>
#include <string_view>
#include <vector>

#include "data/text.h"

namespace sv::reports {
namespace {

// A code may stand in several rows, one for each accepted spelling, and is kept as text so that
// "05" does not lose its zero.
struct State {
    const char* code;
    const char* name;
};

// Current codes; older names people still type map to the code in force.
constexpr State kStates[] = {
    {"01", "Jammu and Kashmir"},
    {"02", "Himachal Pradesh"},
    {"03", "Punjab"},
    {"04", "Chandigarh"},
    {"05", "Uttarakhand"},
    {"05", "Uttaranchal"},
    {"06", "Haryana"},
    {"07", "Delhi"},
    {"07", "NCT of Delhi"},
    {"08", "Rajasthan"},
    {"09", "Uttar Pradesh"},
    {"10", "Bihar"},
    {"11", "Sikkim"},
    {"12", "Arunachal Pradesh"},
    {"13", "Nagaland"},
    {"14", "Manipur"},
    {"15", "Mizoram"},
    {"16", "Tripura"},
    {"17", "Meghalaya"},
    {"18", "Assam"},
    {"19", "West Bengal"},
    {"20", "Jharkhand"},
    {"21", "Odisha"},
    {"21", "Orissa"},
    {"22", "Chhattisgarh"},
    {"23", "Madhya Pradesh"},
    {"24", "Gujarat"},
    {"26", "Dadra and Nagar Haveli and Daman and Diu"},
    {"26", "Dadra and Nagar Haveli"},
    {"26", "Daman and Diu"},
    {"27", "Maharashtra"},
    {"29", "Karnataka"},
    {"30", "Goa"},
    {"31", "Lakshadweep"},
    {"32", "Kerala"},
    {"33", "Tamil Nadu"},
    {"34", "Puducherry"},
    {"34", "Pondicherry"},
    {"35", "Andaman and Nicobar Islands"},
    {"36", "Telangana"},
    {"37", "Andhra Pradesh"},
    {"38", "Ladakh"},
    {"97", "Other Territory"},
};

// GSTINs issued before a state's code changed keep their prefix.
constexpr std::string_view kRegistrationOnlyCodes[] = {"25", "28", "99"};

// A character's position is its value, 'A' being 10 and 'Z' 35. The check character is read back
// by position too, so the order must not change.
constexpr std::string_view kAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Lower case, "&" read as "and", runs of blanks and punctuation as one space.
std::string normalised(const std::string& name) {
    std::string out;
    bool gap = false;
    for (char c : trim(name)) {
        if (c == '&') {
            // The space is written here and any earlier gap is dropped, so "Jammu & Kashmir" and
            // "Jammu&Kashmir" both give "jammu and kashmir".
            out += out.empty() ? "and" : " and";
            gap = true;
            continue;
        }
        if (std::isalnum(static_cast<unsigned char>(c))) {
            // A gap is written only once another letter or digit follows, so trailing punctuation
            // leaves no space at the end.
            if (gap && !out.empty()) out += ' ';
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            gap = false;
        } else {
            gap = true;
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> stateCode(const std::string& stateName) {
    const std::string key = normalised(stateName);
    if (key.empty()) return std::nullopt;
    // Normalised once: the GST documents ask for the state of every cell of the month.
    static const std::vector<std::pair<std::string, std::string>> names = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const State& s : kStates) out.emplace_back(normalised(s.name), s.code);
        return out;
    }();
    for (const auto& [name, code] : names)
        if (name == key) return code;
    return std::nullopt;
}

bool isStateCode(const std::string& code) {
    for (const State& s : kStates)
        if (code == s.code) return true;
    for (std::string_view c : kRegistrationOnlyCodes)
        if (code == c) return true;
    return false;
}

char gstinCheckCharacter(const std::string& first14) {
    int sum = 0;
    for (std::size_t i = 0; i < 14 && i < first14.size(); ++i) {
        // Expects characters from kAlphabet; gstinProblem ensures this by matching the pattern
        // first.
        const auto value = static_cast<int>(kAlphabet.find(first14[i]));
        const int product = value * (i % 2 == 0 ? 1 : 2);
        // 'Z' at an odd index gives 35 * 2 = 70, which adds 70 / 36 + 70 % 36 = 1 + 34 = 35.
        sum += product / 36 + product % 36;
    }
    // A sum of 184 leaves 4, so the value is 32, 'W'. The outer modulo turns 36 into 0 when the
    // sum divides evenly; without it the index would run past the alphabet.
    return kAlphabet[static_cast<std::size_t>((36 - sum % 36) % 36)];
}

std::optional<std::string> gstinProblem(const std::string& gstin) {
    // Checked first, so the substr calls and gstin[14] below stay within the string.
    if (gstin.size() != 15)
        return "GSTIN must be 15 characters; \"" + gstin + "\" has " + std::to_string(gstin.size());
    // State code, PAN (five letters, four digits, a letter), entity number, Z, check character.
    static const std::regex pattern("^[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][1-9A-Z]Z[0-9A-Z]$");
    if (!std::regex_match(gstin, pattern))
        return "GSTIN " + gstin + " does not have the GSTIN pattern (e.g. 29ABCDE1234F1Z5)";
    if (!isStateCode(gstin.substr(0, 2)))
        return "GSTIN " + gstin + " starts with " + gstin.substr(0, 2) +
               ", which is no GST state code";
    const char expected = gstinCheckCharacter(gstin.substr(0, 14));
    if (gstin[14] != expected)
        return "GSTIN " + gstin + " has a wrong check character: the last character should be " +
               std::string(1, expected);
    return std::nullopt;
}

}  // namespace sv::reports
