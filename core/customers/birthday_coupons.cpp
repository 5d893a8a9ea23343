/*
 * Finds customers by the month and day of their birth date and gives each a personal coupon under
 * a recognisable code. The coupon is first created with a generated code and then renamed, and the
 * renamed row is what a later run finds when it checks whether the day's coupon exists. Repeating
 * a run for the same date therefore skips customers already served.
 */
#include "customers/birthday_coupons.h"

#include "common/numbers.h"
#include "common/stamps.h"
#include "data/text.h"

namespace sv::customers {
namespace {

std::string monthDay(const std::string& date) {
    return date.size() > 5 ? date.substr(5) : "";
}

// The date must be the UTC one, because it is compared with the first ten characters of
// created_at. The type and code prefix must match what issueBirthdayCoupons writes.
bool issuedOn(Core& core, std::int64_t customerId, const std::string& date) {
    return !core.db()
                .queryOne(
                    "SELECT 1 AS issued FROM coupons WHERE customer_id = ? AND type = 'PERCENT' "
                    "AND substr(created_at, 1, 10) = ? AND substr(code, 1, 5) = 'BDAY-'",
                    json::array({customerId, date}))
                .is_null();
}

}  // namespace

json getBirthdayCustomers(Core& core, const std::string& date) {
    return core.db().query(
        "SELECT * FROM customers WHERE dob IS NOT NULL AND dob != '' AND "
        "(substr(dob, 6) = ?1 OR (substr(dob, 6) = '02-29' AND ?1 = '02-28')) ORDER BY id",
        json::array({monthDay(date)}));
}

json issueBirthdayCoupons(Core& core, const json& customers, const std::string& date,
                          const CouponCreator& creator) {
    json created = json::array();
    if (!customers.is_array()) return created;
    for (const auto& customer : customers) {
        if (!customer.is_object()) continue;  // no record, no id: skipped like a record without one
        const auto id = asId(customer.value("id", json()));
        // The check runs for each customer in turn, so a customer listed twice gets one coupon.
        if (!id || issuedOn(core, *id, date)) continue;
        CouponRequest request;
        request.type = "PERCENT";
        request.value = 10;
        request.maxDiscount = 200;
        request.usageLimit = 1;
        request.customerId = *id;
        request.expiresInDays = 14;
        const json coupon = creator(core, request);
        const json name = customer.value("name", json(""));
        const std::string generated = coupon["code"].get<std::string>();
        // Cutting three characters removes the "SV-" of generateCouponCode: "SV-K7M2QP" for Asha
        // becomes "BDAY-ASHA-K7M2QP". A creator passed in must return a code at least that long.
        const std::string code =
            "BDAY-" + upperAscii(removeBlanks(name.is_string() ? name.get<std::string>() : "")) +
            "-" + generated.substr(3);
        core.db().execute("UPDATE coupons SET code = ? WHERE id = ?",
                          json::array({code, coupon["id"]}));
        // The creator's record still carries the generated code, so the copy returned to the
        // caller gets the new one.
        json issued = coupon;
        issued["code"] = code;
        created.push_back(std::move(issued));
    }
    return created;
}

json runDailyBirthdayCoupons(Core& core) {
    const std::string today = utcToday(core);
    const json customers = getBirthdayCustomers(core, today);
    if (customers.empty()) return json::array();
    return issueBirthdayCoupons(core, customers, today);
}

}  // namespace sv::customers
