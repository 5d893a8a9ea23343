#include "api/operations.h"

#include "customers/birthday_coupons.h"
#include "customers/common.h"
#include "customers/coupons.h"
#include "customers/customer_service.h"
#include "customers/loyalty.h"
#include "customers/loyalty_config.h"
#include "customers/referrals.h"
#include "customers/segmentation.h"

namespace sv {
namespace {

const json kNothing = nullptr;

double numberOr(const json& args, std::size_t index, double fallback) {
    return hasArg(args, index) ? argNumber(args, index) : fallback;
}

std::optional<std::int64_t> optionalId(const json& args, std::size_t index) {
    return hasArg(args, index) ? std::optional<std::int64_t>(argInt(args, index)) : std::nullopt;
}

void registerCustomerRecords(Registry& r) {
    using namespace customers;
    r.add("createCustomer", [](Session& s, const json& a) { return createCustomer(s, arg(a, 0)); });
    r.add("updateCustomer", [](Session& s, const json& a) {
        updateCustomer(s, argInt(a, 0), arg(a, 1));
        return kNothing;
    });
    r.add("deleteCustomer", [](Session& s, const json& a) {
        deleteCustomer(s, argInt(a, 0));
        return kNothing;
    });
    r.add("searchCustomers",
          [](Session& s, const json& a) { return searchCustomers(s, argStringOr(a, 0, "")); });
    r.add("getAllCustomers", [](Session& s, const json&) { return getAllCustomers(s); });
    r.add("getVipCustomers", [](Session& s, const json&) { return getVipCustomers(s); });
    r.add("runRfmTagging", [](Session& s, const json&) {
        runRfmTagging(s);
        return kNothing;
    });
    r.add("getRFMTagCounts", [](Session& s, const json&) { return getRFMTagCounts(s); });
}

void registerLoyalty(Registry& r) {
    using namespace customers;
    r.add("getLoyaltyConfig", [](Session& s, const json&) { return getLoyaltyConfig(s); });
    r.add("updateLoyaltyConfig", [](Session& s, const json& a) {
        updateLoyaltyConfig(s, arg(a, 0));
        return kNothing;
    });
    r.add("getCustomerById",
          [](Session& s, const json& a) { return getCustomerById(s, argInt(a, 0)); });
    r.add("getCustomerByPhone",
          [](Session& s, const json& a) { return getCustomerByPhone(s, argStringOr(a, 0, "")); });
    r.add("findOrCreateCustomer", [](Session& s, const json& a) {
        return findOrCreateCustomer(s, argStringOr(a, 0, ""), argStringOr(a, 1, ""), arg(a, 2),
                                    arg(a, 3));
    });
    r.add("getPointsBalance",
          [](Session& s, const json& a) { return json(getPointsBalance(s, argInt(a, 0))); });
    r.add("getAllRewardTransactions", [](Session& s, const json& a) {
        return getAllRewardTransactions(s, argString(a, 0), argString(a, 1));
    });
    r.add("buildPointsReversalOps", [](Session& s, const json& a) {
        json out = json::array();
        for (const auto& step : buildPointsReversalOps(s, argInt(a, 0)))
            out.push_back({{"sql", step.sql}, {"params", step.params}});
        return out;
    });
    r.add("upgradeTierIfNeeded", [](Session& s, const json& a) {
        upgradeTierIfNeeded(s, argInt(a, 0), argNumber(a, 1));
        return kNothing;
    });
    r.add("checkMilestones", [](Session& s, const json& a) {
        checkMilestones(s, argInt(a, 0), argNumber(a, 1), argNumber(a, 2), argNumber(a, 3),
                        arg(a, 4));
        return kNothing;
    });
    r.add("processReferralReward", [](Session& s, const json& a) {
        processReferralReward(s, argInt(a, 0), arg(a, 1));
        return kNothing;
    });
    r.add("getLoyaltySummary", [](Session& s, const json& a) {
        return getLoyaltySummary(s, argString(a, 0), argString(a, 1));
    });
    r.add("getLoyaltyTopRedeemers",
          [](Session& s, const json&) { return getLoyaltyTopRedeemers(s); });
    r.add("getActiveMemberCount",
          [](Session& s, const json&) { return json(getActiveMemberCount(s)); });
}

void registerCoupons(Registry& r) {
    using namespace customers;
    r.add("generateCouponCode",
          [](Session& s, const json&) { return json(generateCouponCode(*s.ports().random)); });
    r.add("computeCouponDiscount", [](Session&, const json& a) {
        return json(computeCouponDiscount(argRecord(a, 0), argNumber(a, 1)));
    });
    r.add("createCoupon", [](Session& s, const json& a) {
        CouponRequest request;
        request.type = argString(a, 0);
        request.value = argNumber(a, 1);
        request.minBillAmount = numberOr(a, 2, 0);
        request.maxDiscount = numberOr(a, 3, 0);
        request.usageLimit = numberOr(a, 4, 1);
        request.customerId = optionalId(a, 5);
        if (hasArg(a, 6)) request.expiresInDays = argNumber(a, 6);
        return createCoupon(s, request);
    });
    r.add("validateCoupon", [](Session& s, const json& a) {
        return validateCoupon(s, argStringOr(a, 0, ""), argNumber(a, 1), optionalId(a, 2));
    });
    r.add("addCoupon", [](Session& s, const json& a) { return addCoupon(s, arg(a, 0)); });
    r.add("updateCoupon", [](Session& s, const json& a) {
        updateCoupon(s, argInt(a, 0), arg(a, 1));
        return kNothing;
    });
    r.add("getCoupons", [](Session& s, const json&) { return getCoupons(s); });
    r.add("deactivateCoupon", [](Session& s, const json& a) {
        deactivateCoupon(s, argInt(a, 0));
        return kNothing;
    });
    r.add("getBirthdayCustomers",
          [](Session& s, const json& a) { return getBirthdayCustomers(s, argString(a, 0)); });
    r.add("issueBirthdayCoupons", [](Session& s, const json& a) {
        return issueBirthdayCoupons(s, arg(a, 0), argString(a, 1));
    });
    r.add("runDailyBirthdayCoupons",
          [](Session& s, const json&) { return runDailyBirthdayCoupons(s); });
}

}  // namespace

void registerCustomerOperations(Registry& r) {
    registerCustomerRecords(r);
    registerLoyalty(r);
    registerCoupons(r);
}

}  // namespace sv
