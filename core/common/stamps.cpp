/*
 * Makes UTC stamps from the clock port, reads them back into seconds and builds the SQL pieces
 * that view them in local time. The stamps have a fixed width with the largest unit first, so
 * comparing them as text also orders them by time. Calendar arithmetic is done here, while time
 * zone conversion is left to SQLite.
 */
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

// Counts the year from March, so a leap day falls at its end. For 1970-01-01 the year becomes
// 1969, era 4, year of era 369 and day of year 306; 584388 + 135080 - 719468 gives 0.
std::int64_t daysFromCivil(int year, int month, int day) {
    year -= month <= 2;
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = year - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

std::optional<std::int64_t> plainStampSeconds(const char* text, std::size_t length) {
    // The length is tested first, which keeps the fixed positions below within the text.
    if (length != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const auto field = [text](std::size_t at, std::size_t digits) -> int {
        int n = 0;
        for (std::size_t i = at; i < at + digits; ++i) {
            // The -1 for a non-digit fails the range checks below.
            if (text[i] < '0' || text[i] > '9') return -1;
            n = n * 10 + (text[i] - '0');
        }
        return n;
    };
    const int y = field(0, 4), mo = field(5, 2), d = field(8, 2);
    const int h = field(11, 2), mi = field(14, 2), s = field(17, 2);
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 59)
        return std::nullopt;
    return daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::string localToday(Core& core) {
    const json row = core.db().queryOne("SELECT date(?, 'unixepoch', 'localtime') AS d",
                                        json::array({core.ports().clock->nowUtcSeconds()}));
    return row["d"].get<std::string>();
}

std::string localDaysBetween(const std::string& column) {
    // The day is added before the conversion to UTC, so the open upper bound is the next local
    // midnight. At UTC+5:30, 2024-05-10 runs from 2024-05-09 18:30:00 up to 2024-05-10 18:30:00.
    // The statement must keep ?1 and ?2 for the two dates.
    return column + " >= datetime(?1, 'utc') AND " + column + " < datetime(?2, '+1 day', 'utc')";
}

std::string localDateOf(const std::string& column) {
    return "date(" + column + ", 'localtime')";
}

std::string localHourOf(const std::string& column) {
    return "CAST(strftime('%H', " + column + ", 'localtime') AS INTEGER)";
}

}  // namespace sv
