#include "common/money.h"

#include <cmath>

namespace sv {

double round2(double value) {
    return std::round(value * 100.0) / 100.0;
}

std::int64_t toPaise(double rupees) {
    const double settled = std::round(rupees * 1e8) / 1e6;
    return static_cast<std::int64_t>(std::llround(settled));
}

double fromPaise(std::int64_t paise) {
    return static_cast<double>(paise) / 100.0;
}

std::string wholeAmount(Core& core, double rupees) {
    const double whole = std::round(rupees);  // half away from zero
    std::string text = core.ports().amount->format(whole);
    // The port writes two decimals; a whole amount's ".00" goes.
    if (text.size() > 3 && text.compare(text.size() - 3, 3, ".00") == 0)
        text.erase(text.size() - 3);
    return text;
}

}  // namespace sv
