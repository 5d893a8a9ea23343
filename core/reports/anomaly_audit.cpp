#include "reports/anomaly_audit.h"

#include <cmath>
#include <cstdio>

#include "common/csv.h"
#include "common/numbers.h"
#include "common/stamps.h"

namespace sv::reports {
namespace {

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
    return static_cast<long long>(std::floor(value + 0.5));
}

json flag(const json& bill, const char* type, const char* severity, std::string detail) {
    return {{"bill_id", bill["id"]},
            {"bill_number", bill["bill_number"]},
            {"flag_type", type},
            {"severity", severity},
            {"detail", std::move(detail)},
            {"created_at", bill["created_at"]},
            {"local_created_at", bill["local_created_at"]}};
}

}  // namespace

json runAnomalyAudit(Core& core, const std::string& from, const std::string& to) {
    // The hour and the void delay come from SQLite so every stamp goes through one conversion.
    const json bills = core.db().query(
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
        json::array({from, to}));

    json flags = json::array();
    int high = 0, medium = 0, low = 0;
    const auto add = [&](json f, int& counter) {
        flags.push_back(std::move(f));
        ++counter;
    };
    for (const json& b : bills) {
        const double gross = numberOr0(b["gross_amount"]);
        const double discount = numberOr0(b["total_discount"]);
        const double net = numberOr0(b["net_amount"]);
        const double change = numberOr0(b["change_amount"]);

        if (gross > 0 && discount / gross > 0.4)
            add(flag(b, "UNUSUAL_DISCOUNT", "HIGH",
                     "Discount is " + fixed(discount / gross * 100, 1) + "% of gross amount"),
                high);
        if (b["status"] == "VOID" && !b["voided_at"].is_null() && b["void_seconds"].is_number() &&
            b["void_seconds"].get<double>() < 30 * 60)
            add(flag(b, "SUSPICIOUS_VOID", "HIGH",
                     "Voided " + std::to_string(roundHalfUp(b["void_seconds"].get<double>() / 60)) +
                         " min after creation"),
                high);
        if (net > 0 && std::fmod(net, 100) == 0 && discount > 0)
            add(flag(b, "ROUND_AMOUNT", "MEDIUM",
                     "Net ₹" + numberText(b["net_amount"]) +
                         " is perfectly round with discount of ₹" +
                         numberText(b["total_discount"])),
                medium);
        if (b["local_hour"].is_number()) {
            const int hour = b["local_hour"].get<int>();
            if (hour < 6 || hour >= 23)
                add(flag(b, "AFTER_HOURS", "MEDIUM",
                         "Billed at " + twoDigits(hour) +
                             ":xx — outside normal hours (06:00–23:00)"),
                    medium);
        }
        if (gross > 0 && change > 0.5 * gross)
            add(flag(b, "HIGH_CASHBACK", "LOW",
                     "Change ₹" + fixed(change, 2) + " > 50% of gross ₹" + fixed(gross, 2)),
                low);
        if (b["salesman_id"].is_null())
            add(flag(b, "NO_SALESMAN", "LOW", "No salesman assigned to this bill"), low);
    }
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
    const json flagged = result.value("flaggedBills", json::array());
    if (!flagged.is_array()) throw Error("The audit result's flaggedBills must be a list");
    for (const json& f : flagged) {
        if (!f.is_object()) throw Error("Each flagged bill must be a record");
        // The local stamp when the result carries it; a stored one otherwise.
        const json& when = f.contains("local_created_at") && f["local_created_at"].is_string()
                               ? f["local_created_at"]
                               : f.value("created_at", json());
        std::string detail = text(f.value("detail", json()));
        std::string quoted = "\"";
        for (char c : detail) {
            if (c == '"') quoted += '"';
            quoted += c;
        }
        quoted += '"';
        out += '\n' + csvField(text(f.value("bill_number", json()))) + ',' +
               csvField(text(f.value("flag_type", json()))) + ',' +
               csvField(text(f.value("severity", json()))) + ',' + quoted + ',' +
               csvField(text(when).substr(0, 16));
    }
    return out;
}

}  // namespace sv::reports
