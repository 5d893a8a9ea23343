/*
 * Makes the customer, loyalty and coupon functions callable by name. Each handler receives the
 * Core and a JSON list of arguments, picks what it needs by position, calls one function and hands
 * back JSON. createCoupon and checkMilestones read one record field by field instead. The handlers
 * capture nothing, so a call works on the Core passed with it. registerCustomerOperations fills
 * the registry group by group.
 */
#include "api/operations.h"

#include "customers/birthday_coupons.h"
#include "customers/coupons.h"
#include "customers/customer_import.h"
#include "customers/customer_service.h"
#include "customers/loyalty.h"
#include "customers/loyalty_config.h"
#include "customers/loyalty_insight.h"
#include "customers/referrals.h"
#include "customers/segmentation.h"

namespace sv {
namespace {

// Stands for the result of functions that return nothing. Returning it makes the lambda's deduced
// return type json, the same as in handlers that pass a value back.
const json kNothing = nullptr;

void registerCustomerRecords(Registry& r) {
    using namespace customers;
    r.add("createCustomer", [](Core& s, const json& a) { return createCustomer(s, arg(a, 0)); });
    // The id is converted to an integer here, while the changes go on as raw JSON for
    // updateCustomer to interpret.
    r.add("updateCustomer", [](Core& s, const json& a) {
        updateCustomer(s, argInt(a, 0), arg(a, 1));
        return kNothing;
    });
    r.add("deleteCustomer", [](Core& s, const json& a) {
        deleteCustomer(s, argInt(a, 0));
        return kNothing;
    });
    r.add("searchCustomers",
          [](Core& s, const json& a) { return searchCustomers(s, argStringOr(a, 0, "")); });
    r.add("getAllCustomers", [](Core& s, const json&) { return getAllCustomers(s); });
    r.add("getVipCustomers", [](Core& s, const json&) { return getVipCustomers(s); });
    r.add("importCustomers", [](Core& s, const json& a) { return importCustomers(s, arg(a, 0)); });
    r.add("runRfmTagging", [](Core& s, const json&) {
        runRfmTagging(s);
        return kNothing;
    });
    // Takes the last id already tagged and how many customers to take next. The caller passes each
    // returned id back as the first argument until it gets null: with ids 3, 7 and 9 and a limit
    // of 2, starting after 0 gives 7, then 9, then null.
    r.add("runRfmTaggingStep",
          [](Core& s, const json& a) { return runRfmTaggingStep(s, argInt(a, 0), argInt(a, 1)); });
    r.add("getRFMTagCounts", [](Core& s, const json&) { return getRFMTagCounts(s); });
}

void registerLoyalty(Registry& r) {
    using namespace customers;
    r.add("getLoyaltyConfig", [](Core& s, const json&) { return getLoyaltyConfig(s); });
    r.add("updateLoyaltyConfig", [](Core& s, const json& a) {
        updateLoyaltyConfig(s, arg(a, 0));
        return kNothing;
    });
    r.add("getCustomerById",
          [](Core& s, const json& a) { return getCustomerById(s, argInt(a, 0)); });
    r.add("getCustomerByPhone",
          [](Core& s, const json& a) { return getCustomerByPhone(s, argStringOr(a, 0, "")); });
    // The first two arguments are texts with a fallback; the last two go on as raw JSON. The
    // fourth is the referrer's phone, where a blank is allowed and means no referrer.
    r.add("findOrCreateCustomer", [](Core& s, const json& a) {
        return findOrCreateCustomer(s, argStringOr(a, 0, ""), argStringOr(a, 1, ""), arg(a, 2),
                                    arg(a, 3));
    });
    r.add("getCustomerRewardTransactions",
          [](Core& s, const json& a) { return getCustomerRewardTransactions(s, argInt(a, 0)); });
    r.add("getPointsBalance",
          [](Core& s, const json& a) { return json(getPointsBalance(s, argInt(a, 0))); });
    r.add("getAllRewardTransactions", [](Core& s, const json& a) {
        return getAllRewardTransactions(s, argString(a, 0), argString(a, 1));
    });
    r.add("buildPointsReversalOps", [](Core& s, const json& a) {
        json out = json::array();
        // The steps are returned as data, and this handler runs none of them. Their order is kept,
        // since a later statement may rely on an earlier one when the list is run.
        for (const auto& step : buildPointsReversalOps(s, argInt(a, 0)))
            out.push_back({{"sql", step.sql}, {"params", step.params}});
        return out;
    });
    r.add("upgradeTierIfNeeded", [](Core& s, const json& a) {
        upgradeTierIfNeeded(s, argInt(a, 0), argNumber(a, 1));
        return kNothing;
    });
    // One record {customerId, visitCount, lifetimeSpend, spendBefore, billId}: two spends side
    // by side would pass unnoticed when swapped.
    r.add("checkMilestones", [](Core& s, const json& a) {
        const Fields m(a, 0, "milestone check",
                       {"customerId", "visitCount", "lifetimeSpend", "spendBefore", "billId"});
        // Here the names become positions again, so a change to the parameter order of
        // checkMilestones must be followed in this call: two swapped numbers would still compile.
        checkMilestones(s, m.integer("customerId"), m.number("visitCount"),
                        m.number("lifetimeSpend"), m.number("spendBefore"), m.id("billId"));
        return kNothing;
    });
    // The first argument is the customer who was referred, not the one rewarded. The bill id stays
    // raw JSON and goes into the ledger row as it is.
    r.add("processReferralReward", [](Core& s, const json& a) {
        processReferralReward(s, argInt(a, 0), arg(a, 1));
        return kNothing;
    });
    r.add("getLoyaltySummary", [](Core& s, const json& a) {
        return getLoyaltySummary(s, argString(a, 0), argString(a, 1));
    });
    r.add("getLoyaltyTopRedeemers", [](Core& s, const json&) { return getLoyaltyTopRedeemers(s); });
    r.add("getActiveMemberCount",
          [](Core& s, const json&) { return json(getActiveMemberCount(s)); });
}

void registerLoyaltyInsight(Registry& r) {
    using namespace customers;
    r.add("getLoyaltyRetention", [](Core& s, const json& a) {
        return getLoyaltyRetention(s, argString(a, 0), argString(a, 1));
    });
    r.add("getLoyaltyActivity", [](Core& s, const json& a) {
        return getLoyaltyActivity(s, argString(a, 0), argString(a, 1), argString(a, 2));
    });
    r.add("getLoyaltyTierCounts", [](Core& s, const json&) { return getLoyaltyTierCounts(s); });
}

void registerCoupons(Registry& r) {
    using namespace customers;
    // Passes the random port alone, not the Core, so the code is drawn from whatever random source
    // the core was given.
    r.add("generateCouponCode",
          [](Core& s, const json&) { return json(generateCouponCode(*s.ports().random)); });
    r.add("computeCouponDiscount", [](Core&, const json& a) {
        return json(computeCouponDiscount(argRecord(a, 0), argNumber(a, 1)));
    });
    // One record {type, value, minBillAmount, maxDiscount, usageLimit, customerId,
    // expiresInDays}: five neighbouring amounts and counts, only type and value required.
    r.add("createCoupon", [](Core& s, const json& a) {
        const Fields c(a, 0, "coupon",
                       {"type", "value", "minBillAmount", "maxDiscount", "usageLimit", "customerId",
                        "expiresInDays"});
        CouponRequest request;
        // Type and value are read without a fallback. A record with just these two gives a minimum
        // bill and maximum discount of 0 and a usage limit of 1.
        request.type = c.text("type");
        request.value = c.number("value");
        request.minBillAmount = c.number("minBillAmount", 0);
        request.maxDiscount = c.number("maxDiscount", 0);
        request.usageLimit = c.number("usageLimit", 1);
        // Copied when present, so a record without a customer or an expiry leaves the request's
        // own defaults standing instead of turning them into 0.
        if (c.has("customerId")) request.customerId = c.integer("customerId");
        if (c.has("expiresInDays")) request.expiresInDays = c.number("expiresInDays");
        return createCoupon(s, request);
    });
    r.add("validateCoupon", [](Core& s, const json& a) {
        return validateCoupon(s, argStringOr(a, 0, ""), argNumber(a, 1), argOptionalInt(a, 2));
    });
    r.add("addCoupon", [](Core& s, const json& a) { return addCoupon(s, arg(a, 0)); });
    r.add("updateCoupon", [](Core& s, const json& a) {
        updateCoupon(s, argInt(a, 0), arg(a, 1));
        return kNothing;
    });
    r.add("getCoupons", [](Core& s, const json&) { return getCoupons(s); });
    r.add("getCustomerActiveCoupons",
          [](Core& s, const json& a) { return getCustomerActiveCoupons(s, argInt(a, 0)); });
    r.add("deactivateCoupon", [](Core& s, const json& a) {
        deactivateCoupon(s, argInt(a, 0));
        return kNothing;
    });
    r.add("getBirthdayCustomers",
          [](Core& s, const json& a) { return getBirthdayCustomers(s, argString(a, 0)); });
    r.add("issueBirthdayCoupons", [](Core& s, const json& a) {
        return issueBirthdayCoupons(s, arg(a, 0), argString(a, 1));
    });
    r.add("runDailyBirthdayCoupons",
          [](Core& s, const json&) { return runDailyBirthdayCoupons(s); });
}

}  // namespace

// Must run before any of these operations is looked up. No name appears in more than one group, so
// the four calls do not depend on their order.
void registerCustomerOperations(Registry& r) {
    registerCustomerRecords(r);
    registerLoyalty(r);
    registerLoyaltyInsight(r);
    registerCoupons(r);
}

}  // namespace sv
