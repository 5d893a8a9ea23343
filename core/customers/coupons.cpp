/*
 * Creates, edits, lists and checks discount coupons kept in the coupons table. Codes are trimmed
 * and upper-cased when entered, edited or validated, so a lookup is a plain equality test.
 * createCoupon makes up a code and can tie the coupon to a customer, while addCoupon takes the
 * code from the caller and sets no customer. Validation computes the discount but writes nothing,
 * so recording a use is left to the caller.
 */
#include "customers/coupons.h"

#include <array>
#include <cmath>

#include "common/money.h"
#include "common/numbers.h"
#include "common/stamps.h"
#include "data/text.h"

namespace sv::customers {
namespace {

// The 32 characters leave out I, O, 0 and 1. The length must match the bound passed to
// random.below in generateCouponCode.
constexpr const char* kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
constexpr int kCodeAttempts = 10;
constexpr std::int64_t kDaySeconds = 86400;
constexpr int kMaxExpiryDays = 36500;

// The columns updateCoupon may change. customer_id and used_count are absent, so an edit cannot
// move a coupon to another customer or reset its uses.
constexpr std::array<const char*, 8> kEditableFields = {
    "code",         "type",        "value",      "min_bill_amount",
    "max_discount", "usage_limit", "expires_at", "is_active"};

json couponByCode(Core& core, const std::string& code) {
    return core.db().queryOne("SELECT * FROM coupons WHERE code = ?", json::array({code}));
}

bool isPercentType(const json& type) {
    return type == "PERCENT" || type == "PERCENTAGE";
}

// A missing, null or non-numeric column counts as 0, so a null usage_limit means no uses and a
// null max_discount means no cap.
double number(const json& row, const char* key) {
    return asNumber(row.value(key, json())).value_or(0);
}

// Gives null for an absent key, so callers treat absent and null alike.
json field(const json& record, const char* key) {
    auto it = record.find(key);
    return it == record.end() ? json(nullptr) : *it;
}

json refuse(const std::string& message) {
    // The same text goes out under both keys, so a caller may read either one.
    return {{"valid", false}, {"discount", 0}, {"message", message}, {"reason", message}};
}

// An expiry is read as the shop's local date and time; text that is no date never expires.
bool isExpired(Core& core, const json& expiresAt) {
    if (!expiresAt.is_string() || expiresAt.get<std::string>().empty()) return false;
    // Both sides have the form "YYYY-MM-DD HH:MM:SS", so the text comparison follows time. For
    // text that is no date the first condition is 0, which makes the whole result 0.
    const json row = core.db().queryOne(
        "SELECT datetime(?1, 'utc') IS NOT NULL AND datetime(?1, 'utc') < ?2 AS expired",
        json::array({expiresAt, nowStamp(core)}));
    return row["expired"] == 1;
}

}  // namespace

// issueBirthdayCoupons cuts the three-character prefix off again, so its length must not change on
// its own.
std::string generateCouponCode(RandomPort& random) {
    std::string code = "SV-";
    for (int i = 0; i < 6; ++i) code += kCodeAlphabet[random.below(32)];
    return code;
}

// With 10 percent and a cap of 200, a bill of 3000 gives 300, cut to 200. A flat coupon of 500 on
// a bill of 350 gives 350, so it cannot exceed the bill. A cap of 0 means none.
double computeCouponDiscount(const json& coupon, double amount) {
    const double value = number(coupon, "value");
    double discount;
    if (isPercentType(coupon.value("type", json()))) {
        discount = amount * value / 100.0;
        const double cap = number(coupon, "max_discount");
        if (cap > 0) discount = std::min(discount, cap);
    } else {
        discount = std::min(value, amount);
    }
    return round2(discount);
}

json createCoupon(Core& core, const CouponRequest& request) {
    // Seconds from a day count beyond this would leave the 64-bit clock range.
    if (request.expiresInDays && std::fabs(*request.expiresInDays) > kMaxExpiryDays)
        throw Error("Expiry must be at most " + std::to_string(kMaxExpiryDays) + " days away");
    std::string code;
    // The loop ends at the first code not yet in the table; if every attempt hits a taken one,
    // code stays empty and the error below is thrown.
    for (int attempt = 0; attempt < kCodeAttempts && code.empty(); ++attempt) {
        std::string candidate = generateCouponCode(*core.ports().random);
        if (couponByCode(core, candidate).is_null()) code = std::move(candidate);
    }
    if (code.empty()) throw Error("Failed to generate unique coupon code after 10 attempts");

    // One clock reading serves both expiry and creation time, so the two differ by exactly the
    // requested span.
    const std::int64_t now = core.ports().clock->nowUtcSeconds();
    json expiresAt = nullptr;
    // No day count, or a count of 0, stores a null expiry, which never expires. Part days work:
    // 0.5 adds 43200 seconds.
    if (request.expiresInDays && *request.expiresInDays != 0)
        expiresAt = utcStamp(
            now + static_cast<std::int64_t>(std::floor(*request.expiresInDays * kDaySeconds)));
    // created_at comes from the clock port, so the birthday job's "already issued today"
    // check reads the same calendar day that it was given.
    core.db().execute(
        "INSERT INTO coupons (code, type, value, min_bill_amount, max_discount, usage_limit, "
        "customer_id, expires_at, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        json::array({code, request.type, request.value, request.minBillAmount, request.maxDiscount,
                     request.usageLimit,
                     request.customerId ? json(*request.customerId) : json(nullptr), expiresAt,
                     utcStamp(now)}));
    // The row is read back so the caller also gets its id, which issueBirthdayCoupons needs for
    // the rename.
    return couponByCode(core, code);
}

// The checks run in a fixed order and the first that fails supplies the message, so a used-up
// coupon that has also expired reports its limit.
json validateCoupon(Core& core, const std::string& code, double billAmount,
                    std::optional<std::int64_t> customerId) {
    const json coupon = couponByCode(core, upperAscii(trim(code)));
    if (coupon.is_null()) return refuse("Coupon code not found");
    if (number(coupon, "is_active") == 0) return refuse("This coupon has been deactivated");
    // With a limit of 1, a used_count of 0 passes and 1 is refused; a limit of 0 refuses every
    // use.
    if (number(coupon, "used_count") >= number(coupon, "usage_limit"))
        return refuse("Coupon usage limit of " + numberText(coupon["usage_limit"]) + " reached");
    if (isExpired(core, coupon["expires_at"])) return refuse("Coupon expired");
    if (billAmount < number(coupon, "min_bill_amount"))
        return refuse("Minimum bill " + wholeAmount(core, number(coupon, "min_bill_amount")) +
                      " required");
    const auto owner = asId(coupon["customer_id"]);
    // A coupon tied to a customer is also refused when no customer is given. One without an owner
    // is open to anyone.
    if (owner && (!customerId || *customerId != *owner))
        return refuse("This coupon is not valid for your account");
    return {{"valid", true},
            {"discount", computeCouponDiscount(coupon, billAmount)},
            {"message", "Coupon applied: " + coupon["code"].get<std::string>()},
            {"coupon", coupon}};
}

json addCoupon(Core& core, const json& coupon) {
    if (!coupon.is_object()) throw Error("Coupon code is required");
    const json given = field(coupon, "code");
    const std::string code = given.is_string() ? upperAscii(trim(given.get<std::string>())) : "";
    if (code.empty()) throw Error("Coupon code is required");
    // The lookup uses the normalised code, but the message repeats what was typed.
    if (!couponByCode(core, code).is_null())
        throw Error("Coupon code \"" + given.get<std::string>() + "\" already exists");
    // Replaces an absent or null field with its default. A 0 that was given is kept, so is_active
    // 0 creates an inactive coupon.
    const auto orDefault = [&coupon](const char* key, json fallback) {
        const json v = field(coupon, key);
        return v.is_null() ? fallback : v;
    };
    core.db().execute(
        "INSERT INTO coupons (code, type, value, min_bill_amount, max_discount, usage_limit, "
        "expires_at, is_active, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
        json::array({code, field(coupon, "type"), field(coupon, "value"),
                     orDefault("min_bill_amount", 0), orDefault("max_discount", 0),
                     orDefault("usage_limit", 1), field(coupon, "expires_at"),
                     orDefault("is_active", 1), nowStamp(core)}));
    // The row id must be read before any other insert on this connection.
    return core.db().queryOne("SELECT * FROM coupons WHERE id = ?",
                              json::array({core.db().lastInsertRowid()}));
}

// Changes just the listed fields that are present. A field present as null is written as null,
// whereas an absent one keeps its stored value.
void updateCoupon(Core& core, std::int64_t id, const json& fields) {
    if (!fields.is_object()) return;
    std::string assignments;
    json params = json::array();
    for (const char* key : kEditableFields) {
        auto it = fields.find(key);
        if (it == fields.end()) continue;
        json value = *it;
        // Matches the form validateCoupon looks up; a code saved in lower case would never be
        // found.
        if (std::string(key) == "code" && value.is_string())
            value = upperAscii(trim(value.get<std::string>()));
        // Column names come from the fixed list above, never from the caller.
        assignments += (assignments.empty() ? "" : ", ") + std::string(key) + " = ?";
        params.push_back(std::move(value));
    }
    if (params.empty()) return;
    // The id goes last because its placeholder follows all the assignments.
    params.push_back(id);
    core.db().execute("UPDATE coupons SET " + assignments + " WHERE id = ?", params);
}

json getCoupons(Core& core) {
    // The id settles the order of coupons created within the same second.
    return core.db().query("SELECT * FROM coupons ORDER BY created_at DESC, id DESC");
}

// Applies the same active, usage and expiry rules as validateCoupon, so a change to one belongs in
// both. The minimum bill is not considered, as no bill is known here. The soonest expiry comes
// first; IS NULL sorts as 0 before 1, which puts coupons without an expiry last.
json getCustomerActiveCoupons(Core& core, std::int64_t customerId) {
    // The expiry reads as local time, as validation reads it.
    return core.db().query(
        "SELECT * FROM coupons WHERE customer_id = ?1 AND COALESCE(is_active, 0) != 0 AND "
        "COALESCE(used_count, 0) < COALESCE(usage_limit, 0) AND (datetime(expires_at, 'utc') IS "
        "NULL OR "
        "datetime(expires_at, 'utc') >= ?2) "
        "ORDER BY datetime(expires_at, 'utc') IS NULL, datetime(expires_at, 'utc'), id",
        json::array({customerId, nowStamp(core)}));
}

// The row stays in the table, so its code remains taken, and updateCoupon can set is_active back
// to 1.
void deactivateCoupon(Core& core, std::int64_t id) {
    core.db().execute("UPDATE coupons SET is_active = 0 WHERE id = ?", json::array({id}));
}

}  // namespace sv::customers
