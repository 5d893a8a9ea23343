#include "api/operations.h"

#include "customers/birthday_coupons.h"
#include "customers/coupons.h"
#include "customers/customer_service.h"
#include "customers/loyalty.h"
#include "customers/loyalty_config.h"
#include "customers/referrals.h"
#include "customers/segmentation.h"

namespace sv {
namespace {

const json kNothing = nullptr;

void registerCustomerRecords(Registry& r) {
    using namespace customers;
    r.add("createCustomer", [](Core& s, const json& a) { return createCustomer(s, arg(a, 0)); });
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
    r.add("runRfmTagging", [](Core& s, const json&) {
        runRfmTagging(s);
        return kNothing;
    });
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
    r.add("findOrCreateCustomer", [](Core& s, const json& a) {
        return findOrCreateCustomer(s, argStringOr(a, 0, ""), argStringOr(a, 1, ""), arg(a, 2),
                                    arg(a, 3));
    });
    r.add("getPointsBalance",
          [](Core& s, const json& a) { return json(getPointsBalance(s, argInt(a, 0))); });
    r.add("getAllRewardTransactions", [](Core& s, const json& a) {
        return getAllRewardTransactions(s, argString(a, 0), argString(a, 1));
    });
    r.add("buildPointsReversalOps", [](Core& s, const json& a) {
        json out = json::array();
        for (const auto& step : buildPointsReversalOps(s, argInt(a, 0)))
            out.push_back({{"sql", step.sql}, {"params", step.params}});
        return out;
    });
    r.add("upgradeTierIfNeeded", [](Core& s, const json& a) {
        upgradeTierIfNeeded(s, argInt(a, 0), argNumber(a, 1));
        return kNothing;
    });
    r.add("checkMilestones", [](Core& s, const json& a) {
        checkMilestones(s, argInt(a, 0), argNumber(a, 1), argNumber(a, 2), argNumber(a, 3),
                        arg(a, 4));
        return kNothing;
    });
    r.add("processReferralReward", [](Core& s, const json& a) {
        processReferralReward(s, argInt(a, 0), arg(a, 1));
        return kNothing;
    });
    r.add("getLoyaltySummary", [](Core& s, const json& a) {
        return getLoyaltySummary(s, argString(a, 0), argString(a, 1));
    });
    r.add("getLoyaltyTopRedeemers",
          [](Core& s, const json&) { return getLoyaltyTopRedeemers(s); });
    r.add("getActiveMemberCount",
          [](Core& s, const json&) { return json(getActiveMemberCount(s)); });
}

void registerCoupons(Registry& r) {
    using namespace customers;
    r.add("generateCouponCode",
          [](Core& s, const json&) { return json(generateCouponCode(*s.ports().random)); });
    r.add("computeCouponDiscount", [](Core&, const json& a) {
        return json(computeCouponDiscount(arg(a, 0), argNumber(a, 1)));
    });
    r.add("createCoupon", [](Core& s, const json& a) {
        CouponRequest request;
        request.type = argString(a, 0);
        request.value = argNumber(a, 1);
        request.minBillAmount = argNumberOr(a, 2, 0);
        request.maxDiscount = argNumberOr(a, 3, 0);
        request.usageLimit = argNumberOr(a, 4, 1);
        request.customerId = argOptionalInt(a, 5);
        request.expiresInDays = argOptionalNumber(a, 6);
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

void registerCustomerOperations(Registry& r) {
    registerCustomerRecords(r);
    registerLoyalty(r);
    registerCoupons(r);
}

}  // namespace sv
