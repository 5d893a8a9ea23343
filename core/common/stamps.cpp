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

std::string localToday(Core& core) {
    const json row = core.db().queryOne("SELECT date(?, 'unixepoch', 'localtime') AS d",
                                        json::array({core.ports().clock->nowUtcSeconds()}));
    return row["d"].get<std::string>();
}

std::string localDaysBetween(const std::string& column) {
    return column + " >= datetime(?1, 'utc') AND " + column + " < datetime(?2, '+1 day', 'utc')";
}

std::string localDateOf(const std::string& column) {
    return "date(" + column + ", 'localtime')";
}

std::string localHourOf(const std::string& column) {
    return "CAST(strftime('%H', " + column + ", 'localtime') AS INTEGER)";
}

}  // namespace sv
