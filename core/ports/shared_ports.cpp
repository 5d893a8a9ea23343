/*
 * Supplies the generator and the rupee text that both builds share, so seeded draws and amounts do
 * not depend on the platform.
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "ports/ports.h"

namespace sv {

std::uint64_t SplitMixRandom::next() {
    // The state moves by a fixed step and only the copy is mixed; unsigned overflow wraps by
    // design.
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::string formatRupees(double rupees) {
    const bool negative = rupees < 0;
    // Rounding to whole paise first lets a carry reach the rupees: 1.999 becomes 200 paise,
    // "2.00".
    const long long paise = std::llround(std::fabs(rupees) * 100.0);
    const std::string whole = std::to_string(paise / 100);
    char frac[4];
    std::snprintf(frac, sizeof frac, "%02lld", paise % 100);

    // Indian grouping: the last three digits, then groups of two.
    std::string grouped;
    const int n = static_cast<int>(whole.size());
    for (int i = 0; i < n; ++i) {
        grouped += whole[i];
        const int left = n - 1 - i;
        // For "1234567" commas follow the digits with 5 and 3 left: "12,34,567".
        if (left > 0 && (left == 3 || (left > 3 && (left - 3) % 2 == 0))) grouped += ',';
    }
    // An amount that rounds to zero, such as -0.004, loses its minus sign.
    return std::string(negative && paise != 0 ? "-" : "") + "\u20b9" + grouped + "." + frac;
}

}  // namespace sv
