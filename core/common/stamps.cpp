#include "common/stamps.h"

#include <cstdio>
#include <ctime>

namespace sv {

std::string utcStamp(std::int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // Formatted by hand: in WebAssembly strftime is a JavaScript call, paid on every sale.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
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
