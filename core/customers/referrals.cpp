/*
 * Looks up the customer named as referrer and later credits them with points. resolveReferrer
 * turns a typed phone into a customer id or null; processReferralReward reads referrer_id from the
 * referred customer's row and writes the reward to the ledger and the balance together.
 */
#include "customers/referrals.h"

#include "common/stamps.h"
#include "customers/loyalty_config.h"
#include "data/text.h"

namespace sv::customers {

json resolveReferrer(Core& core, const json& referrerPhone, const std::string& ownPhone,
                     std::optional<std::int64_t> selfId) {
    const std::string phone =
        referrerPhone.is_string() ? trim(referrerPhone.get<std::string>()) : "";
    if (phone.empty()) return nullptr;
    if (phone == trim(ownPhone)) throw Error("A customer cannot be their own referrer");
    const json row =
        core.db().queryOne("SELECT id FROM customers WHERE phone = ?", json::array({phone}));
    if (row.is_null()) throw Error("No customer with phone " + phone + " to record as referrer");
    // Catches a case the phone test misses: on an edit that also changes the customer's phone, the
    // old number can still find their own row.
    if (selfId && row["id"] == *selfId) throw Error("A customer cannot be their own referrer");
    return row["id"];
}

// Does not check that the bill is the first one, so it must be called once per referred customer:
// a second call adds the points again.
void processReferralReward(Core& core, std::int64_t customerId, const json& billId) {
    Database& db = core.db();
    const json customer = db.queryOne("SELECT name, phone, referrer_id FROM customers WHERE id = ?",
                                      json::array({customerId}));
    if (customer.is_null() || customer["referrer_id"].is_null()) return;
    const json referrer = customer["referrer_id"];
    if (db.queryOne("SELECT id FROM customers WHERE id = ?", json::array({referrer})).is_null())
        return;
    const double points = loyaltyValue(core, "referral_award_points");
    // Name and phone may be null, and reading null as a string would throw; such a value becomes
    // empty text in the note.
    const auto text = [](const json& v) {
        return v.is_string() ? v.get<std::string>() : std::string();
    };
    const std::string note = "Referral: " + text(customer["name"]) + " (" +
                             text(customer["phone"]) + ") completed first purchase";
    db.runTransaction({
        {"INSERT INTO reward_transactions (customer_id, bill_id, type, points, note, created_at) "
         "VALUES (?, ?, 'REFERRAL', ?, ?, ?)",
         json::array({referrer, billId, points, note, nowStamp(core)})},
        {"UPDATE customers SET loyalty_points = loyalty_points + ? WHERE id = ?",
         json::array({points, referrer})},
    });
}

}  // namespace sv::customers
