// Coupons: discounts, the order of the validation checks and their messages, generated and
// typed codes, edits, and birthday coupons (29 February, once a day).
#include <regex>
#include <string>
#include <vector>

#include "customer_fixture.h"
#include "customers/birthday_coupons.h"
#include "customers/coupons.h"

namespace {

using sv::json;
namespace cu = sv::customers;

class Coupons : public svtest::CustomerDb {
  protected:
    // A coupon row written directly, so every column can be set.
    void putCoupon(const std::string& code, json columns) {
        // The map is passed by value, so adding the code does not touch the caller's object.
        // Columns that are not named keep the table's defaults.
        columns["code"] = code;
        std::string names, marks;
        json params = json::array();
        // Names, marks and parameters grow in the same pass and so stay in step. For X with value
        // 50 the statement reads INSERT INTO coupons (code, value) VALUES (?, ?). Column names
        // must be part of the text, as SQL cannot bind them; the values are bound.
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names += (names.empty() ? "" : ", ") + it.key();
            marks += marks.empty() ? "?" : ", ?";
            params.push_back(it.value());
        }
        db().execute("INSERT INTO coupons (" + names + ") VALUES (" + marks + ")", params);
    }
    json coupon(const std::string& code) {
        return db().queryOne("SELECT * FROM coupons WHERE code = ?", json::array({code}));
    }
};

TEST(CouponDiscount, PercentCappedFlatLimitedToTheAmountRoundedToPaise) {
    // A cap of 0 or below means no cap: 10% of 5000 stays 500, while a cap of 200 cuts it. FLAT
    // ignores the cap, 150 with a cap of 20 stays 150, but no discount exceeds the bill. An
    // unknown type counts as flat. Rounding is to two decimals: 12.5% of 0.9 is 0.1125, stored as
    // 0.11.
    const struct {
        const char* type;
        double value, cap, amount, discount;
    } cases[] = {
        {"PERCENT", 10, 200, 5000, 200},    {"PERCENT", 10, 200, 1000, 100},
        {"PERCENTAGE", 10, 0, 5000, 500},   {"PERCENT", 10, -5, 5000, 500},
        {"FLAT", 150, 0, 100, 100},         {"FLAT", 150, 20, 1000, 150},
        {"PERCENT", 33.333, 0, 100, 33.33}, {"PERCENT", 12.5, 0, 0.9, 0.11},
        {"SOMETHING", 40, 0, 25.5, 25.5},   {"PERCENT", 10, 200, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.value) + " on " +
                     std::to_string(c.amount));
        const json coupon = {{"type", c.type}, {"value", c.value}, {"max_discount", c.cap}};
        EXPECT_DOUBLE_EQ(cu::computeCouponDiscount(coupon, c.amount), c.discount);
    }
}

TEST_F(Coupons, FirstFailedCheckGivesItsMessage) {
    const std::int64_t asha = addCustomer("Asha", "9000000001");
    const std::int64_t ben = addCustomer("Ben", "9000000002");
    // Clock: 11:43:20 local. Expiries are local times.
    putCoupon("ALLBAD", {{"is_active", 0},
                         {"used_count", 1},
                         {"usage_limit", 1},
                         {"expires_at", "2024-01-01 00:00:00"},
                         {"min_bill_amount", 99999}});
    // It is expired as well as used up, so getting the usage message proves that the limit is
    // checked before the date.
    putCoupon("USEDUP",
              {{"used_count", 3}, {"usage_limit", 3}, {"expires_at", "2024-01-01 00:00:00"}});
    // Expired twenty seconds ago, and its minimum is also out of reach, so the date check has to
    // come before the minimum. Read as UTC, where the clock shows 06:13:20, this expiry would
    // still lie hours ahead and the coupon would pass.
    putCoupon("JUSTGONE", {{"expires_at", "2024-06-10 11:43:00"}, {"min_bill_amount", 99999}});
    putCoupon("STILLOK", {{"type", "FLAT"}, {"value", 50}, {"expires_at", "2024-06-10 11:44:00"}});
    // A date that cannot be read, like an empty one, counts as no expiry and does not refuse the
    // coupon.
    putCoupon("NODATE", {{"type", "FLAT"}, {"value", 50}, {"expires_at", "soon"}});
    putCoupon("BLANKDATE", {{"type", "FLAT"}, {"value", 50}, {"expires_at", ""}});
    // Despite its code, the minimum is 1500. A bill of 1499.99 is refused and one of exactly 1500
    // passes this check.
    putCoupon("MIN500",
              {{"type", "FLAT"}, {"value", 50}, {"min_bill_amount", 1500}, {"customer_id", ben}});
    putCoupon("ASHAONLY",
              {{"type", "PERCENT"}, {"value", 10}, {"max_discount", 200}, {"customer_id", asha}});
    // Stands for a bill without a customer. A coupon bound to a customer refuses it just as it
    // refuses the wrong customer.
    const std::optional<std::int64_t> none;
    const struct {
        const char* code;
        double amount;
        std::optional<std::int64_t> customer;
        bool valid;
        const char* message;
        double discount;
    } cases[] = {
        {"NOPE", 100, none, false, "Coupon code not found", 0},
        {"ALLBAD", 100, none, false, "This coupon has been deactivated", 0},
        {"USEDUP", 100, none, false, "Coupon usage limit of 3 reached", 0},
        {"JUSTGONE", 100, none, false, "Coupon expired", 0},
        {"STILLOK", 100, none, true, "Coupon applied: STILLOK", 50},
        {"NODATE", 30, none, true, "Coupon applied: NODATE", 30},
        {"BLANKDATE", 100, none, true, "Coupon applied: BLANKDATE", 50},
        {"MIN500", 1499.99, ben, false, "Minimum bill ₹1,500 required", 0},
        {"MIN500", 1500, asha, false, "This coupon is not valid for your account", 0},
        {"ASHAONLY", 5000, none, false, "This coupon is not valid for your account", 0},
        {"ASHAONLY", 5000, ben, false, "This coupon is not valid for your account", 0},
        {"  ashaOnly ", 5000, asha, true, "Coupon applied: ASHAONLY", 200},
    };
    // The inserts above may have left a save request; it is cleared so that the check after the
    // loop speaks of validation alone.
    core.takeSaveRequest();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The typed code is trimmed and its case ignored: "  ashaOnly " finds ASHAONLY, and 10% of
        // 5000 is cut to the cap of 200.
        const json r = cu::validateCoupon(core, c.code, c.amount, c.customer);
        EXPECT_EQ(r["valid"], c.valid);
        EXPECT_EQ(r["message"], c.message);
        EXPECT_DOUBLE_EQ(r["discount"].get<double>(), c.discount);
        if (c.valid) {
            // "Coupon applied: " is 16 characters long, so the rest of the message is the stored
            // code and not the text as it was typed.
            EXPECT_EQ(r["coupon"]["code"], r["message"].get<std::string>().substr(16));
            EXPECT_FALSE(r.contains("reason"));
        } else {
            // A refusal carries its text under both "message" and "reason", while "coupon" appears
            // only on success, so callers must look at "valid" before reading it.
            EXPECT_EQ(r["reason"], c.message);
            EXPECT_FALSE(r.contains("coupon"));
        }
    }
    // Validation writes nothing.
    EXPECT_FALSE(core.takeSaveRequest());
    // Checking a coupon does not use it up; the count stays at 0 although the last case was
    // accepted.
    EXPECT_EQ(coupon("ASHAONLY")["used_count"], 0);
}

TEST_F(Coupons, CreateCouponTriesTenCodesThenGivesUp) {
    // A generator with the same seed repeats the same draws, so the test knows in advance which
    // codes createCoupon will try, and in which order.
    const auto codesOfSeed = [](std::uint64_t seed, int n) {
        sv::SplitMixRandom r(seed);
        std::vector<std::string> codes;
        for (int i = 0; i < n; ++i) codes.push_back(cu::generateCouponCode(r));
        return codes;
    };
    const std::vector<std::string> codes = codesOfSeed(5, 11);
    // Occupies the first nine draws of seed 5, leaving the tenth as the last attempt that can
    // still succeed.
    for (int i = 0; i < 9; ++i) putCoupon(codes[i], json::object());

    cu::CouponRequest req;
    req.type = "FLAT";
    req.value = 100;
    req.customerId = 7;
    req.expiresInDays = 30;
    core.ports().random->seed(5);
    const json row = cu::createCoupon(core, req);
    EXPECT_EQ(row["code"], codes[9]);  // the tenth draw is the first free one
    EXPECT_EQ(row["type"], "FLAT");
    EXPECT_EQ(row["customer_id"], 7);
    EXPECT_EQ(row["is_active"], 1);
    EXPECT_EQ(row["used_count"], 0);
    EXPECT_EQ(row["usage_limit"], 1);
    EXPECT_EQ(row["created_at"], "2024-06-10 06:13:20");
    EXPECT_EQ(row["expires_at"], "2024-07-10 06:13:20");  // UTC, now + 30 days

    // Ten draws all taken: nothing written.
    putCoupon(codes[10], json::object());
    const auto before = count("coupons");
    // The seed is set back so that the same draws come again. The nine codes put in by hand and
    // the one just created now block all ten attempts.
    core.ports().random->seed(5);
    EXPECT_EQ(svtest::errorOf([&] { cu::createCoupon(core, req); }),
              "Failed to generate unique coupon code after 10 attempts");
    EXPECT_EQ(count("coupons"), before);

    // The pattern leaves out I, O, 0 and 1, which are easily confused when a code is read aloud or
    // typed in.
    const std::regex form("SV-[ABCDEFGHJKLMNPQRSTUVWXYZ23456789]{6}");
    for (const auto& c : codesOfSeed(77, 200)) EXPECT_TRUE(std::regex_match(c, form)) << c;
}

TEST_F(Coupons, CreateCouponExpiryFromDaysAndRegistryDefaults) {
    // Days are added to the clock's 2024-06-10 06:13:20 and may be fractions: 0.5 gives twelve
    // hours, 18:13:20 on the same day. Both 0 and null mean that the coupon does not expire.
    const struct {
        json days;
        json expires;
    } cases[] = {{14, "2024-06-24 06:13:20"},
                 {0, nullptr},
                 {nullptr, nullptr},
                 {0.5, "2024-06-10 18:13:20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days.dump());
        const json r = call("createCoupon", json::array({{{"type", "PERCENT"},
                                                          {"value", 10},
                                                          {"minBillAmount", nullptr},
                                                          {"expiresInDays", c.days}}}));
        ASSERT_TRUE(r["ok"]) << r.dump();
        EXPECT_EQ(r["result"]["expires_at"], c.expires);
        // A null minimum was sent, yet 0 is stored, so a null in the record acts like a field left
        // out and does not reach the column.
        EXPECT_EQ(r["result"]["min_bill_amount"], 0);
        EXPECT_EQ(r["result"]["usage_limit"], 1);
        EXPECT_TRUE(r["result"]["customer_id"].is_null());
    }
}

// Each named field lands in its own column; a misspelt one is refused.
TEST_F(Coupons, CreateCouponRecordFieldsLandInTheirColumns) {
    // The numbers all differ, so two fields swapped on the way to their columns would show up
    // below.
    const json r = call("createCoupon", json::array({{{"type", "FLAT"},
                                                      {"value", 75},
                                                      {"minBillAmount", 500},
                                                      {"maxDiscount", 60},
                                                      {"usageLimit", 3},
                                                      {"customerId", 7},
                                                      {"expiresInDays", 2}}}));
    ASSERT_TRUE(r["ok"]) << r.dump();
    // The row is read back from the table by its code, so the checks hold for what was stored and
    // not just for the answer.
    const json row = coupon(r["result"]["code"].get<std::string>());
    EXPECT_EQ(row["type"], "FLAT");
    EXPECT_EQ(row["value"], 75);
    EXPECT_EQ(row["min_bill_amount"], 500);
    EXPECT_EQ(row["max_discount"], 60);
    EXPECT_EQ(row["usage_limit"], 3);
    EXPECT_EQ(row["customer_id"], 7);
    EXPECT_EQ(row["expires_at"], "2024-06-12 06:13:20");

    const auto before = count("coupons");
    // A name the operation does not know is refused and not skipped; otherwise a misspelt minimum
    // would quietly make a coupon without one. Arguments given by position are refused as a whole.
    const struct {
        json args;
        const char* error;
    } refused[] = {
        {json::array({{{"type", "FLAT"}, {"value", 75}, {"minBill", 500}}}),
         "The coupon has no field named minBill"},
        {json::array({{{"type", "FLAT"}}}), "The coupon's value must be a number"},
        {json::array({"FLAT", 75}), "The coupon must be one record of named fields"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.dump());
        EXPECT_EQ(call("createCoupon", c.args)["error"], c.error);
    }
    EXPECT_EQ(count("coupons"), before);
}

TEST_F(Coupons, TypedCodesEditsListAndDeactivation) {
    // The code is typed by a person here, so it is trimmed and upper-cased before storing, and the
    // fields left out get their defaults, among them a single use.
    const json added = cu::addCoupon(
        core,
        {{"code", " welcome10 "}, {"type", "PERCENT"}, {"value", 10}, {"expires_at", nullptr}});
    EXPECT_EQ(added["code"], "WELCOME10");
    EXPECT_EQ(added["min_bill_amount"], 0);
    EXPECT_EQ(added["max_discount"], 0);
    EXPECT_EQ(added["usage_limit"], 1);
    EXPECT_EQ(added["is_active"], 1);
    EXPECT_TRUE(added["customer_id"].is_null());

    // The duplicate message quotes the code as it was passed in.
    const json dup =
        call("addCoupon", json::array({{{"code", "Welcome10 "}, {"type", "FLAT"}, {"value", 5}}}));
    EXPECT_EQ(dup["error"], "Coupon code \"Welcome10 \" already exists");
    // The value is missing too, but the code is checked first and its message is the one returned.
    // Spaces alone count as no code.
    EXPECT_EQ(call("addCoupon", json::array({{{"code", "  "}, {"type", "FLAT"}}}))["error"],
              "Coupon code is required");

    // Moves the clock on, so that the two coupons have different creation times and the
    // newest-first order below is defined.
    setNow(kNow + 60);
    const json second = cu::addCoupon(core, {{"code", "FLAT50"},
                                             {"type", "FLAT"},
                                             {"value", 50},
                                             {"min_bill_amount", 500},
                                             {"usage_limit", 5},
                                             {"expires_at", "2024-12-31 23:59:59"},
                                             {"is_active", 0}});
    const json list = cu::getCoupons(core);
    // FLAT50 was added inactive and is still counted, so the list is not limited to usable
    // coupons.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["code"], "FLAT50");  // newest first

    // Only listed fields, code trimmed and upper-cased; no field, no write.
    core.takeSaveRequest();
    // Neither the use count nor the customer can be changed by an edit. With nothing else in the
    // record there is nothing to write and no save is requested.
    cu::updateCoupon(core, added["id"], {{"used_count", 9}, {"customer_id", 3}});
    EXPECT_FALSE(core.takeSaveRequest());
    cu::updateCoupon(
        core, added["id"],
        {{"is_active", true}, {"value", 15}, {"code", " welcome15"}, {"used_count", 9}});
    const json edited = coupon("WELCOME15");
    EXPECT_EQ(edited["value"], 15);
    EXPECT_EQ(edited["used_count"], 0);
    EXPECT_TRUE(edited["customer_id"].is_null());
    // The edit upper-cases "flat50" and so runs into FLAT50. Unlike addCoupon, which words its own
    // message, an edit passes on the engine's UNIQUE error.
    const std::string collision = svtest::errorOf([&] {
        cu::updateCoupon(core, added["id"], {{"code", "flat50"}});
    });
    EXPECT_NE(collision.find("UNIQUE"), std::string::npos) << collision;

    EXPECT_TRUE(call("deactivateCoupon", json::array({added["id"]}))["ok"]);
    EXPECT_EQ(coupon("WELCOME15")["is_active"], 0);
    // Found under its new code despite the lower case, and refused because deactivating keeps the
    // row and only clears is_active.
    EXPECT_EQ(cu::validateCoupon(core, "welcome15", 100, std::nullopt)["message"],
              "This coupon has been deactivated");
}

TEST_F(Coupons, BirthdaysOnTwentyEighthAndTwentyNinthOfFebruary) {
    // Leap comes before Eighth in the expected lists, which is the order of insertion and not of
    // names. The last two customers have an empty and a missing birth date and must match no day.
    addCustomer("Leap", "9000000001", {{"dob", "1996-02-29"}});
    addCustomer("Eighth", "9000000002", {{"dob", "1990-02-28"}});
    addCustomer("March", "9000000003", {{"dob", "1985-03-01"}});
    addCustomer("Blank", "9000000004", {{"dob", ""}});
    addCustomer("None", "9000000005");
    const struct {
        const char* date;
        std::vector<std::string> names;
    } cases[] = {
        {"2023-02-28", {"Leap", "Eighth"}},  // no 29th this year
        {"2024-02-28", {"Leap", "Eighth"}},  // and in a leap year on both days
        {"2024-02-29", {"Leap"}},           {"2023-03-01", {"March"}}, {"2024-12-25", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        std::vector<std::string> names;
        for (const auto& row : cu::getBirthdayCustomers(core, c.date)) names.push_back(row["name"]);
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(Coupons, BirthdayJobIssuesOncePerCustomerPerDay) {
    // The two spaces are deliberate: the coupon code takes the name without spaces and in
    // capitals, giving RAVIKUMAR.
    const std::int64_t leap = addCustomer("Ravi  Kumar", "9000000001", {{"dob", "1996-02-29"}});
    setNow(1709100000);  // 2024-02-28 06:00:00 UTC
    // The job is given no date and works from the core's clock, so setNow decides which day's
    // birthdays it handles.
    const json first = call("runDailyBirthdayCoupons", json::array())["result"];
    ASSERT_EQ(first.size(), 1u);
    const std::string code = first[0]["code"];
    EXPECT_TRUE(std::regex_match(code, std::regex("BDAY-RAVIKUMAR-[A-HJ-NP-Z2-9]{6}"))) << code;
    const json row = coupon(code);
    ASSERT_FALSE(row.is_null());
    EXPECT_EQ(row["type"], "PERCENT");
    EXPECT_EQ(row["value"], 10);
    EXPECT_EQ(row["max_discount"], 200);
    EXPECT_EQ(row["usage_limit"], 1);
    EXPECT_EQ(row["customer_id"], leap);
    // Fourteen days after the run, at the same time of day. February has 29 days in 2024, so the
    // date is 13 March and not the 14th.
    EXPECT_EQ(row["expires_at"], "2024-03-13 06:00:00");

    // A restart later the same day: nothing new.
    setNow(1709100000 + 5 * 3600);
    // Five hours on it is 11:00 UTC and 16:30 local time, still 28 February in both, and the
    // coupon already issued today stops a second one.
    EXPECT_EQ(call("runDailyBirthdayCoupons", json::array())["result"], json::array());
    EXPECT_EQ(count("coupons"), 1);
    // The 29th is a birthday too in a leap year.
    setNow(1709100000 + kDay);
    // The rule against repeats counts by day, so yesterday's coupon does not block this one:
    // someone born on 29 February gets two in a leap year.
    EXPECT_EQ(call("runDailyBirthdayCoupons", json::array())["result"].size(), 1u);
    EXPECT_EQ(count("coupons"), 2);
    // 1 March: nobody.
    setNow(1709100000 + 2 * kDay);
    EXPECT_EQ(call("runDailyBirthdayCoupons", json::array())["result"], json::array());
}

TEST_F(Coupons, BirthdayCouponsMadeBeforeAFailureStay) {
    const std::int64_t a = addCustomer("Anu", "9000000001", {{"dob", "1990-06-10"}});
    const std::int64_t b = addCustomer("Bala", "9000000002", {{"dob", "1991-06-10"}});
    const json customers = cu::getBirthdayCustomers(core, "2024-06-10");
    ASSERT_EQ(customers.size(), 2u);
    // Takes the place of the normal creator and fails for one customer only. The others go through
    // the real createCoupon, so their rows are truly written before the error.
    const cu::CouponCreator failsForBala = [b](sv::Core& s, const cu::CouponRequest& r) {
        if (r.customerId == b) throw sv::Error("disk full");
        return cu::createCoupon(s, r);
    };
    EXPECT_THROW(cu::issueBirthdayCoupons(core, customers, "2024-06-10", failsForBala), sv::Error);
    // The query has no condition, as one row is expected: Anu's, written before the failure. The
    // coupons are thus stored one at a time and not as a single transaction.
    EXPECT_EQ(db().queryOne("SELECT customer_id FROM coupons")["customer_id"], a);
    // The next run gives Bala hers and leaves Anu's alone.
    const json second = cu::issueBirthdayCoupons(core, customers, "2024-06-10");
    // The same customer list is used again, so leaving Anu out comes from the coupon she already
    // has for that day.
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]["customer_id"], b);
}

}  // namespace
