/*
 * Runs one query over the bills of a period, tests each row against six independent rules, and
 * collects flags with a count per severity; a second function turns such a result into CSV without
 * touching the database. Columns are read by position, so the SELECT list and the Column enum must
 * change together. The WHERE clause is only a coarse filter: it has to let through whatever a rule
 * could flag, so a new or wider rule may need a wider filter. One bill can raise several flags,
 * and the summary counts flags, not bills.
 */
#include "reports/anomaly_audit.h"

#include <sqlite3.h>

#include <cmath>
#include <cstdio>

#include "common/csv.h"
#include "common/numbers.h"
#include "common/stamps.h"

namespace sv::reports {
namespace {

// A value that cannot be read as a number counts as 0, which the rules' "> 0" guards then pass
// over.
double numberOr0(const json& v) {
    return asNumber(v).value_or(0);
}

std::string fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return buf;
}

std::string twoDigits(int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", value);
    return buf;
}

// Half up, as the interface rounds a count of minutes.
long long roundHalfUp(double value) {
    // A delay of 150 seconds is 2.5 minutes and gives 3.
    return static_cast<long long>(std::floor(value + 0.5));
}

// Columns of the audit's read, in order.
enum Column {
    kId,
    kBillNumber,
    kGross,
    kDiscount,
    kNet,
    kChange,
    kSalesman,
    kStatus,
    kCreated,
    kVoided,
    kLocalCreated,
    kLocalHour,
    kVoidSeconds
};

// Reads the statement's current row, so it must be called inside that row's callback, before the
// query steps on.
json flag(sqlite3_stmt* bill, const char* type, const char* severity, std::string detail) {
    return {{"bill_id", columnValue(bill, kId)},
            {"bill_number", columnValue(bill, kBillNumber)},
            {"flag_type", type},
            {"severity", severity},
            {"detail", std::move(detail)},
            {"created_at", columnValue(bill, kCreated)},
            {"local_created_at", columnValue(bill, kLocalCreated)}};
}

}  // namespace

json runAnomalyAudit(Core& core, const std::string& from, const std::string& to) {
    json flags = json::array();
    // The counter is handed to add separately from the severity text in the flag, so each call
    // must name the pair that belongs together or the summary will disagree with the list.
    int high = 0, medium = 0, low = 0;
    const auto add = [&](json f, int& counter) {
        flags.push_back(std::move(f));
        ++counter;
    };
    // Each bill is read column by column: a record per bill cost more than the rules. The hour
    // and the void delay come from SQLite so every stamp goes through one conversion.
    core.db().each(
        "SELECT id, bill_number, gross_amount, total_discount, net_amount, change_amount, "
        "salesman_id, status, created_at, voided_at, datetime(created_at, 'localtime') AS "
        "local_created_at, " +
            localHourOf("created_at") +
            " AS local_hour, CAST(strftime('%s', voided_at) AS INTEGER) - CAST(strftime('%s', "
            "created_at) AS INTEGER) AS void_seconds FROM bills WHERE " +
            localDaysBetween("created_at") +
            // Only bills that may break a rule are read; the rules themselves are applied below.
            " AND (salesman_id IS NULL OR total_discount > 0 OR change_amount > 0 OR status = "
            "'VOID' OR " +
            localHourOf("created_at") + " NOT BETWEEN 6 AND 22) ORDER BY created_at DESC, id DESC",
        json::array({from, to}), [&](sqlite3_stmt* b) {
            const auto value = [b](Column c) { return columnValue(b, c); };
            const double gross = numberOr0(value(kGross));
            const double discount = numberOr0(value(kDiscount));
            const double net = numberOr0(value(kNet));
            const double change = numberOr0(value(kChange));

            // The guard on gross also prevents a division by zero. The limit itself is not
            // flagged: 400 off 1000 passes, 450 off 1000 reads "45.0%".
            if (gross > 0 && discount / gross > 0.4)
                add(flag(b, "UNUSUAL_DISCOUNT", "HIGH",
                         "Discount is " + fixed(discount / gross * 100, 1) + "% of gross amount"),
                    high);
            // SQLite gives NULL here when either stamp is missing or unreadable, hence the number
            // test before the value is used. The limit is strict: 1799 seconds is flagged, and its
            // text rounds to "30 min", while 1800 is not.
            const json voidSeconds = value(kVoidSeconds);
            if (value(kStatus) == "VOID" && sqlite3_column_type(b, kVoided) != SQLITE_NULL &&
                voidSeconds.is_number() && voidSeconds.get<double>() < 30 * 60)
                add(flag(b, "SUSPICIOUS_VOID", "HIGH",
                         "Voided " + std::to_string(roundHalfUp(voidSeconds.get<double>() / 60)) +
                             " min after creation"),
                    high);
            // The remainder must be exactly zero, so 500 counts as round and 500.5 does not. A net
            // of 0 would also leave no remainder, so it is excluded first.
            if (net > 0 && std::fmod(net, 100) == 0 && discount > 0)
                add(flag(b, "ROUND_AMOUNT", "MEDIUM",
                         "Net ₹" + numberText(value(kNet)) +
                             " is perfectly round with discount of ₹" +
                             numberText(value(kDiscount))),
                    medium);
            // An unreadable stamp has a NULL hour, which sqlite3_column_int64 would return as 0
            // and so flag as midnight.
            if (sqlite3_column_type(b, kLocalHour) == SQLITE_INTEGER) {
                const auto hour = static_cast<int>(sqlite3_column_int64(b, kLocalHour));
                // Whole hours are compared, so 22:59 passes and 23:00 is flagged. This must agree
                // with the 6 to 22 range in the query, or bills would be filtered out before they
                // get here.
                if (hour < 6 || hour >= 23)
                    add(flag(b, "AFTER_HOURS", "MEDIUM",
                             "Billed at " + twoDigits(hour) +
                                 ":xx — outside normal hours (06:00–23:00)"),
                        medium);
            }
            // Exactly half is allowed: with a gross of 200, change of 100 passes and 101 is
            // flagged.
            if (gross > 0 && change > 0.5 * gross)
                add(flag(b, "HIGH_CASHBACK", "LOW",
                         "Change ₹" + fixed(change, 2) + " > 50% of gross ₹" + fixed(gross, 2)),
                    low);
            if (sqlite3_column_type(b, kSalesman) == SQLITE_NULL)
                add(flag(b, "NO_SALESMAN", "LOW", "No salesman assigned to this bill"), low);
        });
    // Counted before the return statement moves the list away.
    const auto total = static_cast<int>(flags.size());
    return {{"period", {{"start", from}, {"end", to}}},
            {"flaggedBills", std::move(flags)},
            {"summary", {{"total", total}, {"high", high}, {"medium", medium}, {"low", low}}}};
}

std::string buildAuditCsv(const json& result) {
    std::string out = "Bill No,Flag,Severity,Detail,Date";
    const auto text = [](const json& v) {
        return v.is_string() ? v.get<std::string>() : v.is_null() ? std::string() : v.dump();
    };
    // The result comes back from the interface: anything but the audit's own shape is refused.
    if (!result.is_object()) throw Error("The audit result must be a record");
    // A record without the key yields an empty list and so a CSV of the header alone; a key
    // holding null is refused below.
    const json flagged = result.value("flaggedBills", json::array());
    if (!flagged.is_array()) throw Error("The audit result's flaggedBills must be a list");
    for (const json& f : flagged) {
        if (!f.is_object()) throw Error("Each flagged bill must be a record");
        // The local stamp when the result carries it; a stored one otherwise.
        const json& when = f.contains("local_created_at") && f["local_created_at"].is_string()
                               ? f["local_created_at"]
                               : f.value("created_at", json());
        // The line break comes before each row, so the text ends without one. Sixteen characters
        // of a stamp keep the date, the separator, the hours and the minutes and cut the seconds;
        // a missing stamp leaves the field empty.
        out += '\n' + csvRow({csvText(text(f.value("bill_number", json()))),
                              csvText(text(f.value("flag_type", json()))),
                              csvText(text(f.value("severity", json()))),
                              csvText(text(f.value("detail", json())), true),
                              csvText(text(when).substr(0, 16))});
    }
    return out;
}

}  // namespace sv::reports
