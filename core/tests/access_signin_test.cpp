// Limits on wrong PINs and codes, PINs that belong to one user, rights read from the users table,
// recovery codes and the audit rows of every account action.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "access/pin_verifier.h"
#include "access/signin_lock.h"
#include "access/totp.h"
#include "api/registry.h"
#include "data/open.h"
#include "test_support.h"

namespace {

using sv::json;

using svtest::CountingCrypto;

class Access : public ::testing::Test {
  protected:
    void SetUp() override {
        sv::createDatabase(core, false);
        core.takeSaveRequest();
    }
    json call(const std::string& name, const json& args) {
        return sv::operations().callJson(core, name, args);
    }
    json envelope(const std::string& name, const json& args) {
        return json::parse(sv::operations().call(core, name, args.dump()));
    }
    void advance(std::int64_t seconds) {
        static_cast<sv::FixedClock&>(*core.ports().clock).now += seconds;
    }
    // Reopens the database from its image, as a reload or a restart of the window does.
    void restart() {
        const sv::Bytes image = core.db().exportImage();
        sv::openStoredDatabase(core, image);
    }
    json audit(const std::string& action) {
        return core.db().query(
            "SELECT user_id, details FROM audit_log WHERE action = ? ORDER BY id",
            json::array({action}));
    }
    // One try at the door: a wrong PIN, the right one of a manager, or a cashier's (wrong for
    // the supervisor dialog). Answers the locked seconds and whether a user came back.
    std::pair<std::int64_t, bool> tryDoor(sv::LockDoor door, const std::string& pin) {
        if (door == sv::LockDoor::SignIn) {
            const json a = call("signIn", json::array({pin}));
            return {a["locked_seconds"], !a["user"].is_null()};
        }
        const json a = call("approveBySupervisorPin", json::array({pin, 3, "Void BILL-00012"}));
        return {a["locked_seconds"], !a["approver"].is_null()};
    }

    std::shared_ptr<CountingCrypto> crypto = std::make_shared<CountingCrypto>();
    svtest::Core core{crypto};
};

TEST(LockSchedule, EachLockDoublesUpToFifteenMinutes) {
    const struct {
        int lock;
        std::int64_t seconds;
    } cases[] = {{1, 30}, {2, 60}, {3, 120}, {4, 240}, {5, 480}, {6, 900}, {7, 900}, {64, 900}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lock);
        EXPECT_EQ(sv::lockSeconds(c.lock), c.seconds);
    }
}

// Five wrong tries in a row lock the door; the lock holds a right PIN out too, lasts exactly its
// length by the clock port, survives a reopen, and each further lock doubles until a right PIN.
TEST_F(Access, WrongTriesLockEachDoorOnItsOwnSchedule) {
    const struct {
        sv::LockDoor door;
        const char* rightPin;
        const char* auditAction;
        const char* auditUser;
        const char* message;
    } doors[] = {
        {sv::LockDoor::SignIn, svtest::kCashierPin, "SIGNIN_LOCK", "",
         "Too many wrong PINs. Try again in 30 s."},
        // The cashier's own PIN is a wrong one in the supervisor dialog.
        {sv::LockDoor::Supervisor, svtest::kAdminPin, "SUPERVISOR_LOCK", "3",
         "Too many wrong supervisor PINs. Try again in 30 s."},
    };
    const std::int64_t schedule[] = {30, 60, 120, 240, 480, 900, 900};
    for (const auto& d : doors) {
        SCOPED_TRACE(d.auditAction);
        SetUp();
        const std::string wrong = d.door == sv::LockDoor::SignIn ? "0000" : svtest::kCashierPin;
        for (std::size_t lock = 0; lock < std::size(schedule); ++lock) {
            SCOPED_TRACE(lock);
            for (int i = 1; i <= 4; ++i) EXPECT_EQ(tryDoor(d.door, wrong).first, 0);
            EXPECT_EQ(tryDoor(d.door, wrong).first, schedule[lock]);
            // Locked: even the right PIN is not looked at, and nothing is counted.
            crypto->pbkdf2Calls = 0;
            advance(schedule[lock] - 1);
            EXPECT_EQ(tryDoor(d.door, d.rightPin), std::make_pair(std::int64_t{1}, false));
            EXPECT_EQ(crypto->pbkdf2Calls, 0);
            advance(1);
        }
        // The other door stays open.
        const sv::LockDoor other =
            d.door == sv::LockDoor::SignIn ? sv::LockDoor::Supervisor : sv::LockDoor::SignIn;
        EXPECT_EQ(sv::lockSecondsLeft(core, other), 0);

        // A lock survives a reopen of the database.
        for (int i = 1; i <= 4; ++i) tryDoor(d.door, wrong);
        EXPECT_EQ(tryDoor(d.door, wrong).first, 900);
        advance(100);
        restart();
        EXPECT_EQ(sv::lockSecondsLeft(core, d.door), 800);
        EXPECT_EQ(sv::lockMessage(d.door, 30), d.message);

        // A right PIN after the lock starts the schedule over.
        advance(800);
        EXPECT_EQ(tryDoor(d.door, d.rightPin), std::make_pair(std::int64_t{0}, true));
        for (int i = 1; i <= 4; ++i) tryDoor(d.door, wrong);
        EXPECT_EQ(tryDoor(d.door, wrong).first, 30);

        const json rows = audit(d.auditAction);
        ASSERT_EQ(rows.size(), std::size(schedule) + 2);
        EXPECT_EQ(rows[0]["user_id"], d.auditUser);
        EXPECT_NE(rows[0]["details"].get<std::string>().find("locked for 30 s"), std::string::npos);
        EXPECT_NE(rows[5]["details"].get<std::string>().find("locked for 900 s"),
                  std::string::npos);
    }
}

TEST_F(Access, ARightPinInTheMiddleStartsTheCountOver) {
    for (int i = 0; i < 4; ++i) tryDoor(sv::LockDoor::SignIn, "0000");
    EXPECT_TRUE(tryDoor(sv::LockDoor::SignIn, svtest::kAdminPin).second);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tryDoor(sv::LockDoor::SignIn, "0000").first, 0);
    // Fewer than four digits match nobody and count as a wrong try.
    EXPECT_EQ(tryDoor(sv::LockDoor::SignIn, "12").first, 30);
}

// The owner's right PIN does not clear the count while the code is owed, so the PIN alone buys no
// extra guesses at the code; wrong codes and wrong recovery codes count as wrong sign-in tries.
TEST_F(Access, WrongCodesCountAsWrongSignInTries) {
    const std::string secret = "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP";
    sv::setTotpSecret(core, 1, secret);
    const auto codes = sv::markTotpEnrolled(core, 1);
    const std::string now = sv::totpCode(core.crypto(), secret, sv::nowMs(core));
    const std::string wrongCode = now == "000000" ? "111111" : "000000";

    EXPECT_EQ(call("signIn", json::array({"0000"}))["locked_seconds"], 0);
    EXPECT_EQ(call("signIn", json::array({svtest::kOwnerPin}))["user"]["totp_enrolled"], 1);
    EXPECT_EQ(call("signInCode", json::array({1, wrongCode})),
              json::parse(R"({"accepted":false,"locked_seconds":0})"));
    EXPECT_EQ(call("signIn", json::array({svtest::kOwnerPin}))["user"]["id"], 1);
    EXPECT_EQ(call("signInRecoveryCode", json::array({1, "AAAAA-AAAAA"}))["locked_seconds"], 0);
    EXPECT_EQ(call("signInCode", json::array({1, wrongCode}))["locked_seconds"], 0);
    EXPECT_EQ(call("signInCode", json::array({1, wrongCode}))["locked_seconds"], 30);  // fifth
    // Locked: the right code is not even checked.
    EXPECT_EQ(call("signInCode", json::array({1, now})),
              json::parse(R"({"accepted":null,"locked_seconds":30})"));
    EXPECT_EQ(call("signInRecoveryCode", json::array({1, codes[0]}))["accepted"], nullptr);
    EXPECT_EQ(call("signIn", json::array({svtest::kOwnerPin}))["user"], nullptr);

    advance(30);
    const std::string later = sv::totpCode(core.crypto(), secret, sv::nowMs(core));
    EXPECT_EQ(call("signInCode", json::array({1, later})),
              json::parse(R"({"accepted":true,"locked_seconds":0})"));
    for (int i = 0; i < 4; ++i) tryDoor(sv::LockDoor::SignIn, "0000");
    EXPECT_EQ(tryDoor(sv::LockDoor::SignIn, "0000").first, 30);  // the schedule started over
}

// A PIN belongs to one user: creating a user with, or changing a PIN to, a PIN another user has
// is refused and nothing is written. The check tries each verifier once.
TEST_F(Access, APinInUseIsRefusedOnCreateAndChange) {
    const std::string inUse = "That PIN is already in use. Choose another.";
    const struct {
        const char* operation;
        json args;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {"createUser", json::array({"Ravi", svtest::kOwnerPin, "CASHIER"}), inUse.c_str()},
        {"createUser", json::array({"Ravi", svtest::kCashierPin, "ADMIN"}), inUse.c_str()},
        {"changePin", json::array({3, svtest::kAdminPin}), inUse.c_str()},
        {"changePin", json::array({2, svtest::kOwnerPin, 1}), inUse.c_str()},
        {"changeOwnPin", json::array({3, svtest::kCashierPin, svtest::kOwnerPin}), inUse.c_str()},
        {"changeOwnPin", json::array({3, "9999", "2222"}), "Current PIN is incorrect"},
        // The user's own PIN again is no clash.
        {"changePin", json::array({3, svtest::kCashierPin}), nullptr},
        {"changeOwnPin", json::array({3, svtest::kCashierPin, svtest::kCashierPin}), nullptr},
        {"createUser", json::array({"Ravi", "2222", "CASHIER"}), nullptr},
        {"changeOwnPin", json::array({2, svtest::kAdminPin, "3333"}), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.args.dump());
        SetUp();
        const json before = core.db().query("SELECT * FROM users ORDER BY id");
        crypto->pbkdf2Calls = 0;
        const json answer = envelope(c.operation, c.args);
        if (c.error) {
            // A refused change of one's own PIN counts as a wrong sign-in try, which is stored.
            const bool countsAsWrongTry = std::string(c.operation) == "changeOwnPin";
            EXPECT_EQ(answer, json({{"ok", false}, {"error", c.error}, {"save", countsAsWrongTry}}))
                << answer.dump();
            EXPECT_EQ(core.db().query("SELECT * FROM users ORDER BY id"), before);
            // At most one hash per user, plus one for the current PIN of a change of one's own.
            EXPECT_LE(crypto->pbkdf2Calls, 4);
        } else {
            EXPECT_EQ(answer["ok"], true) << answer.dump();
        }
    }
    // A fresh database per case, so the later cases saw no other user's new PIN: check one.
    SetUp();
    call("createUser", json::array({"Ravi", "2222", "CASHIER"}));
    EXPECT_EQ(envelope("createUser", json::array({"Meena", "2222", "CASHIER"}))["error"], inUse);
}

// A refusal of one's own PIN change would tell another user's PIN, so it counts as a wrong try.
TEST_F(Access, OwnPinChangeRefusalsCountTowardsTheSignInLock) {
    const auto change = [&](const char* current, const char* next) {
        const json a = envelope("changeOwnPin", json::array({3, current, next}));
        return a["ok"] == true ? std::string("ok") : a["error"].get<std::string>();
    };
    EXPECT_EQ(change(svtest::kCashierPin, "5555"), "ok");  // a right change counts nothing
    const struct {
        const char* current;
        const char* next;
        const char* answer;
    } tries[] = {
        {"0000", "6666", "Current PIN is incorrect"},
        {"5555", svtest::kAdminPin, "That PIN is already in use. Choose another."},
        {"0000", "6666", "Current PIN is incorrect"},
        {"5555", svtest::kOwnerPin, "That PIN is already in use. Choose another."},
        {"5555", svtest::kOwnerPin, "Too many wrong PINs. Try again in 30 s."},
        {"5555", "6666", "Too many wrong PINs. Try again in 30 s."},  // locked: not even checked
    };
    for (const auto& t : tries) {
        SCOPED_TRACE(std::string(t.current) + " -> " + t.next);
        EXPECT_EQ(change(t.current, t.next), t.answer);
    }
    EXPECT_EQ(call("signIn", json::array({"5555"}))["locked_seconds"], 30);
}

// Rights come from the users table: a demoted or deleted owner-side actor is refused, and the
// session check reads the row as it is now.
TEST_F(Access, RightsAreReadFromTheUsersTable) {
    const std::string refused = "Only the owner can manage users";
    const struct {
        const char* operation;
        json args;
    } cases[] = {
        {"createUser", json::array({"Ravi", "2222", "ADMIN", 2})},
        {"changePin", json::array({3, "2222", 2})},
        {"changeRole", json::array({3, "ADMIN", 3})},
        {"deleteUser", json::array({3, 2})},
        {"deleteUser", json::array({3, 99})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.args.dump());
        EXPECT_EQ(envelope(c.operation, c.args)["error"], refused);
    }
    EXPECT_EQ(core.db().queryOne("SELECT COUNT(*) AS n FROM users")["n"], 3);

    EXPECT_EQ(call("getSessionUser", json::array({2})),
              json::parse(R"({"id":2,"username":"Admin","role":"ADMIN","totp_enrolled":0})"));
    EXPECT_EQ(call("approveAsSignedIn", json::array({2, "Factory Reset"})), true);
    call("changeRole", json::array({2, "CASHIER", 1}));
    EXPECT_EQ(call("getSessionUser", json::array({2}))["role"], "CASHIER");
    EXPECT_EQ(call("approveAsSignedIn", json::array({2, "Factory Reset"})), false);
    EXPECT_EQ(call("approveBySupervisorPin", json::array({svtest::kAdminPin, 3, "x"}))["approver"],
              nullptr);
    call("deleteUser", json::array({2, 1}));
    EXPECT_EQ(call("getSessionUser", json::array({2})), nullptr);
    EXPECT_EQ(call("approveAsSignedIn", json::array({2, "Factory Reset"})), false);
}

// Each account action writes one audit row naming who did it; no row holds a PIN.
TEST_F(Access, EveryAccountActionWritesItsAuditRow) {
    const struct {
        const char* operation;
        json args;
        const char* action;
        const char* userId;
        const char* details;
    } cases[] = {
        {"createUser", json::array({"Ravi", "2222", "CASHIER", 1}), "USER_CREATED", "1",
         "Owner created Ravi (CASHIER)"},
        {"changeRole", json::array({4, "ADMIN", 1}), "USER_ROLE_CHANGED", "1",
         "Owner changed Ravi from CASHIER to ADMIN"},
        {"changePin", json::array({4, "3333", 1}), "USER_PIN_CHANGED", "1",
         "Owner set a new PIN for Ravi"},
        {"changeOwnPin", json::array({4, "3333", "4444"}), "USER_PIN_CHANGED", "4",
         "Ravi changed their own PIN"},
        {"approveBySupervisorPin",
         json::array({"4444", 3, "Price of Rice 1kg from ₹60.00 to ₹55.00"}), "SUPERVISOR_APPROVAL",
         "4", "Ravi approved for Cashier: Price of Rice 1kg from ₹60.00 to ₹55.00"},
        {"approveAsSignedIn", json::array({2, "Void BILL-00012"}), "SUPERVISOR_APPROVAL", "2",
         "Admin approved for Admin: Void BILL-00012"},
        {"deleteUser", json::array({4, 1}), "USER_DELETED", "1", "Owner deleted Ravi (ADMIN)"},
        {"markTotpEnrolled", json::array({1}), "TOTP_ENABLED", "1",
         "Owner enabled two-factor sign-in"},
        {"disableTotp", json::array({1}), "TOTP_DISABLED", "1",
         "Owner disabled two-factor sign-in"},
    };
    // One database through the whole list: each row follows from the ones before.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.args.dump());
        const auto before = core.db().queryOne("SELECT COUNT(*) AS n FROM audit_log")["n"];
        EXPECT_EQ(envelope(c.operation, c.args)["ok"], true);
        const json rows = core.db().query(
            "SELECT user_id, action, details FROM audit_log ORDER BY id LIMIT -1 OFFSET ?",
            json::array({before}));
        EXPECT_EQ(
            rows,
            json::array({{{"user_id", c.userId}, {"action", c.action}, {"details", c.details}}}));
    }
    // Changes that change nothing write nothing.
    const auto before = core.db().queryOne("SELECT COUNT(*) AS n FROM audit_log")["n"];
    for (const json& args : {json::array({1, "ADMIN", 1}), json::array({99, "ADMIN", 1})})
        call("changeRole", args);
    call("deleteUser", json::array({1, 1}));
    call("disableTotp", json::array({1}));
    EXPECT_EQ(core.db().queryOne("SELECT COUNT(*) AS n FROM audit_log")["n"], before);
    for (const auto& row : core.db().query("SELECT details FROM audit_log"))
        for (const char* pin : {"2222", "3333", "4444", svtest::kOwnerPin, svtest::kAdminPin})
            EXPECT_EQ(row["details"].get<std::string>().find(pin), std::string::npos);
}

// Ten codes shown once, kept only as verifiers; each signs in once; disabling clears them.
TEST_F(Access, RecoveryCodesAreAcceptedOnceAndClearedOnDisable) {
    sv::setTotpSecret(core, 1, "JBSWY3DPEHPK3PXPJBSWY3DPEHPK3PXP");
    const json codes = call("markTotpEnrolled", json::array({1}));
    ASSERT_EQ(codes.size(), 10u);
    std::set<std::string> distinct;
    for (const auto& c : codes) {
        const std::string code = c;
        distinct.insert(code);
        EXPECT_EQ(code.size(), 11u);
        EXPECT_EQ(code[5], '-');
    }
    EXPECT_EQ(distinct.size(), 10u);
    // Only verifiers are stored; no code appears anywhere in the database's rows.
    for (const auto& row : core.db().query("SELECT verifier FROM recovery_codes")) {
        const std::string v = row["verifier"];
        EXPECT_EQ(v.rfind("pbkdf2-sha256$", 0), 0u);
        for (const auto& c : codes) {
            std::string bare = c;
            bare.erase(5, 1);
            EXPECT_EQ(v.find(bare), std::string::npos);
        }
    }

    std::string typed = codes[3];  // typed in lower case without the dash: still the code
    typed.erase(5, 1);
    for (auto& ch : typed) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    const struct {
        json user;
        std::string code;
        bool accepted;
    } cases[] = {
        {2, codes[0], false},                        // another user's code
        {1, codes[0], true},  {1, codes[0], false},  // spent
        {1, typed, true},     {1, codes[3], false}, {1, "", false}, {1, "ZZZZZ-ZZZZ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(call("signInRecoveryCode", json::array({c.user, c.code}))["accepted"],
                  c.accepted);
    }
    EXPECT_EQ(audit("RECOVERY_CODE_USED"), json::parse(R"J([
        {"user_id":"1","details":"Owner signed in with a recovery code (9 left)"},
        {"user_id":"1","details":"Owner signed in with a recovery code (8 left)"}])J"));

    // Enabling again replaces the old codes.
    const json fresh = call("markTotpEnrolled", json::array({1}));
    EXPECT_EQ(call("signInRecoveryCode", json::array({1, codes[5]}))["accepted"], false);
    EXPECT_EQ(core.db().queryOne("SELECT COUNT(*) AS n FROM recovery_codes")["n"], 10);

    call("disableTotp", json::array({1}));
    EXPECT_EQ(core.db().queryOne("SELECT COUNT(*) AS n FROM recovery_codes")["n"], 0);
    EXPECT_EQ(call("signInRecoveryCode", json::array({1, fresh[0]}))["accepted"], false);
    for (const auto& l : core.log->lines)
        for (const auto& c : fresh) EXPECT_EQ(l.text.find(c.get<std::string>()), std::string::npos);
}

}  // namespace
