// PIN verifiers, sign-in by PIN with the clear-PIN upgrade, and the user operations.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "access/pin_verifier.h"
#include "access/users.h"
#include "api/registry.h"
#include "data/open.h"
#include "test_support.h"

namespace {

using sv::json;

using svtest::CountingCrypto;

// Each test starts from a newly created database with three users: the owner (id 1), an admin (2)
// and a cashier (3). Operations run by name through the registry, call giving the bare result and
// envelope the full answer with its save flag. Hashes go through a counting adapter, so a test can
// state what a sign-in costs.
class Users : public ::testing::Test {
  protected:
    void SetUp() override {
        sv::createDatabase(core, false);
        // Taking the request also clears it. Without this, the save asked for while creating the
        // database would show up in the first answer a test looks at.
        core.takeSaveRequest();
        // Starts the count after the database is made, so the tests that expect zero hashes
        // measure their own calls alone.
        crypto->pbkdf2Calls = 0;
    }
    sv::Database& db() { return core.db(); }
    json call(const std::string& name, const json& args) {
        return sv::operations().callJson(core, name, args);
    }
    // The boundary envelope, for failures and save requests.
    json envelope(const std::string& name, const json& args) {
        return json::parse(sv::operations().call(core, name, args.dump()));
    }
    std::string storedPin(int id) {
        return db().queryOne("SELECT pin FROM users WHERE id = ?", json::array({id}))["pin"];
    }
    // Writes the column directly, past the checks of the user operations, so that a clear PIN can
    // be planted. The save request is dropped so that a later one can be traced to the operation
    // under test.
    void setStoredPin(int id, const std::string& pin) {
        db().execute("UPDATE users SET pin = ? WHERE id = ?", json::array({pin, id}));
        core.takeSaveRequest();
    }
    // Adds users with the given PINs; returns the id of the last.
    int addCashiers(int count, const std::string& prefix) {
        // PINs 5000, 5001, ...: four digits for any count the tests use.
        for (int i = 0; i < count; ++i)
            sv::createUser(core, prefix + std::to_string(i), std::to_string(5000 + i), "CASHIER");
        core.takeSaveRequest();
        // New rows take ids above the existing ones, so the highest id is the user added last.
        return db().queryOne("SELECT MAX(id) AS id FROM users")["id"];
    }
    bool noLogLineHolds(const std::string& text) {
        for (const auto& l : core.log->lines)
            if (l.text.find(text) != std::string::npos) return false;
        return true;
    }

    // Declared before core, which is built from it.
    std::shared_ptr<CountingCrypto> crypto = std::make_shared<CountingCrypto>();
    svtest::Core core{crypto};
};

// Verifiers through the real OpenSSL adapter, including ones written by another PBKDF2 (Node's)
// and with other iteration counts: each carries its own count.
TEST(PinVerifier, FormatMatchAndKnownAnswers) {
    auto crypto = sv::defaultPorts().crypto;
    const std::string a = sv::makePinVerifier(*crypto, "2580");
    const std::string b = sv::makePinVerifier(*crypto, "2580");
    // Searching backwards from position 0 can match at the very start and nowhere else, so this is
    // a test for the prefix.
    EXPECT_EQ(a.rfind("pbkdf2-sha256$" + std::to_string(sv::kPinIterations) + "$", 0), 0u) << a;
    EXPECT_NE(a, b);  // fresh salt each time
    for (const auto& v : {a, b}) {
        // A clear PIN is four digits, so a verifier of another length cannot be taken for one.
        EXPECT_NE(v.size(), 4u);
        EXPECT_FALSE(sv::isClearPin(v));
    }

    // This value and the next hold the same salt and belong to the same PIN but differ in
    // iteration count and hash. Both can match only if the count is read from the stored text
    // instead of being assumed to be kPinIterations.
    const std::string node1 =
        "pbkdf2-sha256$1$c3RvcnZhbmUtc2FsdC0xNg==$ro1xyaBdekXkEvoy30LQKYV9fqy9rUkNNcjKizgKkvE=";
    const std::string node20000 =
        "pbkdf2-sha256$20000$c3RvcnZhbmUtc2FsdC0xNg==$Y2D1E+G8nmRMC23jShxjNb0Dl8ImJtdkFeFplBGP32U=";
    // Each damaged entry breaks one part of a value that is otherwise well formed: the scheme
    // name, the count, the hash or the salt's base64. The one with an empty hash matters because
    // comparing zero bytes would succeed for any PIN.
    const struct {
        const char* pin;
        std::string stored;
        bool matches;
    } cases[] = {
        {"2580", a, true},
        {"2581", a, false},
        {"0258", a, false},
        {"2580", node1, true},
        {"2580", node20000, true},
        {"0000", node20000, false},
        {"2580", "2580", true},  // clear PIN of an earlier release
        {"2581", "2580", false},
        {"2580",
         "scrypt$1$c3RvcnZhbmUtc2FsdC0xNg==$ro1xyaBdekXkEvoy30LQKYV9fqy9rUkNNcjKizgKkvE=", false},
        {"2580",
         "pbkdf2-sha256$0$c3RvcnZhbmUtc2FsdC0xNg==$ro1xyaBdekXkEvoy30LQKYV9fqy9rUkNNcjKizgKkvE=",
         false},
        {"2580",
         "pbkdf2-sha256$2147483647$c3RvcnZhbmUtc2FsdC0xNg==$"
         "ro1xyaBdekXkEvoy30LQKYV9fqy9rUkNNcjKizgK"
         "kvE=",
         false},  // refused, not computed for minutes
        {"2580", "pbkdf2-sha256$1$c3RvcnZhbmUtc2FsdC0xNg==", false},
        {"2580", "pbkdf2-sha256$1$c3RvcnZhbmUtc2FsdC0xNg==$", false},
        {"2580",
         "pbkdf2-sha256$1$c3Rvcn*hbmUtc2FsdC0xNg==$ro1xyaBdekXkEvoy30LQKYV9fqy9rUkNNcjKizgKkvE=",
         false},
        {"2580", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pin) + " against " + c.stored);
        EXPECT_EQ(sv::pinMatches(*crypto, c.pin, c.stored), c.matches);
    }

    // Damaged verifiers are refused before any hash; a huge count would stall the sign-in.
    CountingCrypto counting;
    // A parser that stops at the first odd character would read "1e3" as 1 and go on to hash, so
    // the whole field has to be a number within range.
    for (const char* stored : {
             "pbkdf2-sha256$99999999$c3RvcnZhbmUtc2FsdC0xNg==$"
             "ro1xyaBdekXkEvoy30LQKYV9fqy9rUkNNcjKizgKkvE=",
             "pbkdf2-sha256$-5$c3RvcnZhbmUtc2FsdC0xNg==$"
             "ro1xyaBdekXkEvoy30LQKYV9fqy9rUkNNcjKizgKkvE=",
             "pbkdf2-sha256$1e3$c3RvcnZhbmUtc2FsdC0xNg==$"
             "ro1xyaBdekXkEvoy30LQKYV9fqy9rUkNNcjKizgKkvE=",
             "pbkdf2-sha256$$c3RvcnZhbmUtc2FsdC0xNg==$ro1xyaBdekXkEvoy30LQKYV9fqy9rUkNNcjKizgKkvE=",
         }) {
        SCOPED_TRACE(stored);
        EXPECT_FALSE(sv::pinMatches(counting, "2580", stored));
    }
    // Checked after the loop, so it covers all the values above together.
    EXPECT_EQ(counting.pbkdf2Calls, 0);
}

TEST_F(Users, ClearPinIsUpgradedOnItsFirstSuccessOnly) {
    // The reset flag is tried both ways because the upgrade must leave it as it was: storing the
    // same PIN in another form is not a change of PIN. The second pass plants the clear PIN again
    // over the verifier the first pass left.
    for (int needsReset : {0, 1}) {
        SCOPED_TRACE(needsReset);
        db().execute("UPDATE users SET pin = '5678', needs_pin_reset = ? WHERE id = 2",
                     json::array({needsReset}));
        core.takeSaveRequest();

        // A PIN that is one digit off must neither rewrite the stored value nor ask for a save.
        EXPECT_EQ(call("findUserByPin", json::array({"5679"})), nullptr);
        EXPECT_EQ(storedPin(2), "5678");
        EXPECT_FALSE(core.takeSaveRequest());

        // The save flag is true although this looks like a read, because the upgrade writes the
        // row. The envelope hands the request over, so the check after the next sign-in starts
        // without one.
        EXPECT_EQ(envelope("findUserByPin", json::array({"5678"})), json::parse(R"({"ok":true,
            "result":{"id":2,"username":"Admin","role":"ADMIN","totp_enrolled":0},"save":true})"));
        const std::string verifier = storedPin(2);
        EXPECT_FALSE(sv::isClearPin(verifier));
        EXPECT_TRUE(sv::pinMatches(core.crypto(), "5678", verifier));
        EXPECT_EQ(
            db().queryOne("SELECT needs_pin_reset FROM users WHERE id = 2")["needs_pin_reset"],
            needsReset);

        // Signing in again uses the verifier and writes nothing.
        EXPECT_EQ(call("findUserByPin", json::array({"5678"}))["id"], 2);
        EXPECT_EQ(storedPin(2), verifier);
        EXPECT_FALSE(core.takeSaveRequest());
    }
    EXPECT_TRUE(noLogLineHolds("5678"));
}

TEST_F(Users, LowestIdWinsOnASharedPin) {
    // Shared PINs are refused now, but a database of an earlier release may hold them: an admin
    // (id 4) sharing the seeded cashier's PIN (id 3), then two more sharing a PIN.
    const auto addUser = [&](const char* name, const char* pin, const char* role) {
        db().execute("INSERT INTO users (username, pin, role) VALUES (?, ?, ?)",
                     json::array({name, sv::makePinVerifier(core.crypto(), pin), role}));
    };
    addUser("Ravi", svtest::kCashierPin, "ADMIN");
    addUser("Meena", "1000", "CASHIER");
    addUser("Arjun", "1000", "ADMIN");
    // Ravi is an admin with the same PIN, yet the cashier is found: the order of ids decides, not
    // the role.
    EXPECT_EQ(call("findUserByPin", json::array({svtest::kCashierPin})),
              json::parse(R"({"id":3,"username":"Cashier","role":"CASHIER","totp_enrolled":0})"));
    EXPECT_EQ(call("findUserByPin", json::array({"1000"}))["username"], "Meena");

    // The same with clear PINs of an earlier release: only the winner is upgraded.
    setStoredPin(5, "4444");
    setStoredPin(6, "4444");
    EXPECT_EQ(call("findUserByPin", json::array({"4444"}))["username"], "Meena");
    EXPECT_FALSE(sv::isClearPin(storedPin(5)));
    EXPECT_EQ(storedPin(6), "4444");  // not reached, so not rewritten
}

// Verifiers are salted, so a PIN cannot be looked up; the users are tried by id until one matches.
// The cost therefore grows with the number of users, and a PIN that nobody has costs one hash for
// each of them.
TEST_F(Users, EveryVerifierIsTriedInTurnAndBadPinsCostNothing) {
    // The added PINs run from 5000 to 5016, so user 20 holds 5016.
    const int last = addCashiers(17, "Staff");  // 20 users in all
    ASSERT_EQ(last, 20);
    // The owner is user 1 and costs one hash. Input that is not a text of four ASCII digits costs
    // none: the number 5016 and the full-width digits are refused although both read as user 20's
    // PIN.
    const struct {
        json pin;
        json found;
        int hashes;
    } cases[] = {
        {svtest::kOwnerPin, 1, 1},
        {"5016", 20, 20},  // the last user: all 20 verifiers tried
        {"9999", nullptr, 20},
        {"", nullptr, 0},
        {"501", nullptr, 0},
        {"50160", nullptr, 0},
        {"abcd", nullptr, 0},
        {"50 6", nullptr, 0},
        {"\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x91\xEF\xBC\x96", nullptr, 0},  // full-width digits
        {5016, nullptr, 0},
        {nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pin.dump());
        // Clears the hashes made by adding the staff and by the case before.
        crypto->pbkdf2Calls = 0;
        const json user = call("findUserByPin", json::array({c.pin}));
        EXPECT_EQ(user.is_null() ? json(nullptr) : user["id"], c.found);
        EXPECT_EQ(crypto->pbkdf2Calls, c.hashes);
    }
}

TEST_F(Users, BadPinsAreRefusedAndNothingIsWritten) {
    const json before = db().query("SELECT * FROM users ORDER BY id");
    // Several entries are four characters long (" 123", "12.4", "-123"), so a check of length or
    // of being a number would pass them. 1234 without quotes is refused because a PIN has to be
    // text.
    const json pins[] = {"", "123", "12345", "abcd", "12a4", " 123", "12.4", "-123", 1234, nullptr};
    for (const json& pin : pins) {
        SCOPED_TRACE(pin.dump());
        const json refused =
            json::parse(R"({"ok":false,"error":"PIN must be exactly 4 digits","save":false})");
        EXPECT_EQ(envelope("createUser", json::array({"Ravi", pin, "CASHIER"})), refused);
        EXPECT_EQ(envelope("changePin", json::array({3, pin})), refused);
    }
    // The form is checked before the hash is made, so a refusal costs no hashing in either
    // operation.
    EXPECT_EQ(crypto->pbkdf2Calls, 0);
    EXPECT_EQ(db().query("SELECT * FROM users ORDER BY id"), before);
}

TEST_F(Users, ChangePinReplacesTheVerifierAndClearsTheResetFlag) {
    // Asserted first, because seeing the flag cleared later proves nothing unless it was set.
    ASSERT_EQ(db().queryOne("SELECT needs_pin_reset FROM users WHERE id = 3")["needs_pin_reset"],
              1);
    // The leading zeros must survive: "0042" handled as a number would turn into 42.
    EXPECT_EQ(envelope("changePin", json::array({3, "0042"})),
              json::parse(R"({"ok":true,"result":null,"save":true})"));
    const json row = db().queryOne("SELECT pin, needs_pin_reset FROM users WHERE id = 3");
    EXPECT_EQ(row["needs_pin_reset"], 0);
    EXPECT_FALSE(sv::isClearPin(row["pin"]));
    EXPECT_EQ(call("findUserByPin", json::array({"0042"}))["id"], 3);
    // The verifier is replaced, not added to, so the old PIN stops working at once.
    EXPECT_EQ(call("findUserByPin", json::array({svtest::kCashierPin})), nullptr);
    EXPECT_TRUE(noLogLineHolds("0042"));
}

// No write demotes, deletes or creates an owner; staff roles change freely.
TEST(UserRoles, TheOwnerIsProtected) {
    // Succeeding does not mean that something changed. Changing the owner's role, deleting the
    // owner and changing the role of user 99, who does not exist, all answer ok and leave the
    // roles alone, whereas a role outside ADMIN and CASHIER is an error. A caller that needs to
    // know has to read the users again.
    const struct {
        const char* operation;
        json args;
        const char* error;  // nullptr: succeeds
        const char* rolesAfter;
    } cases[] = {
        {"changeRole", json::array({1, "ADMIN"}), nullptr, "SUPERADMIN,ADMIN,CASHIER"},
        {"changeRole", json::array({1, "CASHIER"}), nullptr, "SUPERADMIN,ADMIN,CASHIER"},
        {"changeRole", json::array({2, "CASHIER"}), nullptr, "SUPERADMIN,CASHIER,CASHIER"},
        {"changeRole", json::array({3, "ADMIN"}), nullptr, "SUPERADMIN,ADMIN,ADMIN"},
        {"changeRole", json::array({3, "SUPERADMIN"}), "Role must be ADMIN or CASHIER",
         "SUPERADMIN,ADMIN,CASHIER"},
        {"changeRole", json::array({3, "MANAGER"}), "Role must be ADMIN or CASHIER",
         "SUPERADMIN,ADMIN,CASHIER"},
        {"changeRole", json::array({99, "ADMIN"}), nullptr, "SUPERADMIN,ADMIN,CASHIER"},
        {"deleteUser", json::array({1}), nullptr, "SUPERADMIN,ADMIN,CASHIER"},
        {"deleteUser", json::array({2}), nullptr, "SUPERADMIN,CASHIER"},
        {"deleteUser", json::array({3}), nullptr, "SUPERADMIN,ADMIN"},
        {"createUser", json::array({"Boss", "2222", "SUPERADMIN"}), "Role must be ADMIN or CASHIER",
         "SUPERADMIN,ADMIN,CASHIER"},
        {"createUser", json::array({"Ravi", "2222", "ADMIN"}), nullptr,
         "SUPERADMIN,ADMIN,CASHIER,ADMIN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.args.dump());
        // A new database for each case, so that rolesAfter can be read against the same three
        // starting users.
        svtest::Core core;
        sv::createDatabase(core, false);
        const json answer = json::parse(sv::operations().call(core, c.operation, c.args.dump()));
        if (c.error) {
            EXPECT_EQ(answer["error"], c.error);
        } else {
            EXPECT_EQ(answer["ok"], true) << answer.dump();
        }
        // The roles are joined in id order, so a deleted user shows as a shorter list: without
        // user 2 it reads "SUPERADMIN,CASHIER".
        std::string roles;
        for (const auto& u : core.db().query("SELECT role FROM users ORDER BY id"))
            roles += (roles.empty() ? "" : ",") + u["role"].get<std::string>();
        EXPECT_EQ(roles, c.rolesAfter);
    }
}

}  // namespace
