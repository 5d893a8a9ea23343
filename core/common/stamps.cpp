#include "common/stamps.h"

#include <ctime>

namespace sv {

std::string utcStamp(std::int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

std::string nowStamp(Core& core) {
    return utcStamp(core.ports().clock->nowUtcSeconds());
}

std::string utcToday(Core& core) {
    return nowStamp(core).substr(0, 10);
}

}  // namespace sv
