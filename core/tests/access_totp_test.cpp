// Two-factor codes: base32, the key URI, RFC 6238 codes through OpenSSL, the window, and the
// secret and enrolment stored on the user.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "access/totp.h"
#include "access/users.h"
#include "api/registry.h"
#include "data/open.h"
#include "test_support.h"

namespace {

using sv::json;

// The RFC 6238 Appendix B SHA-1 key "12345678901234567890" in base32.
constexpr const char* kRfcSecret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";

// The OpenSSL adapter, counting HMACs and remembering the last random draw.
class CountingCrypto : public sv::CryptoPort {
  public:
    // Keeps a copy of the bytes it hands out, so a test can compare a generated secret with the
    // exact draw it came from. The next draw overwrites that copy.
    sv::Bytes randomBytes(std::size_t count) override {
        return lastRandom = real->randomBytes(count);
    }
    sv::Bytes pbkdf2Sha256(const std::string& password, const sv::Bytes& salt, int iterations,
                           std::size_t length) override {
        return real->pbkdf2Sha256(password, salt, iterations, length);
    }
    // Counts before forwarding, so a test can tell a code refused on its form from one refused
    // after computing.
    sv::Bytes hmacSha1(const sv::Bytes& key, const sv::Bytes& message) override {
        ++hmacCalls;
        return real->hmacSha1(key, message);
    }
    // The true adapter does the hashing, so the codes checked here are real ones and the wrapper
    // adds nothing but bookkeeping.
    std::shared_ptr<sv::CryptoPort> real = sv::defaultPorts().crypto;
    int hmacCalls = 0;
    sv::Bytes lastRandom;
};

// Runs the operations by name through the registry, so the tests cover the argument handling as
// well as the functions behind it. The core computes through the counting adapter, and its clock
// stands still until setNow moves it.
class Totp : public ::testing::Test {
  protected:
    json call(const std::string& name, const json& args) {
        return sv::operations().callJson(core, name, args);
    }
    // Takes seconds, while sv::totpCode takes milliseconds. The cast is unchecked and holds as
    // long as the test core is given a FixedClock.
    void setNow(std::int64_t seconds) {
        static_cast<sv::FixedClock&>(*core.ports().clock).now = seconds;
    }

    // Must stay declared before core: members are initialised in order of declaration, and core is
    // built from this pointer. Sharing it lets a test read the counts that the core's own calls
    // produce.
    std::shared_ptr<CountingCrypto> crypto = std::make_shared<CountingCrypto>();
    svtest::Core core{crypto};
};

sv::Bytes bytesOf(const std::string& s) {
    return sv::Bytes(s.begin(), s.end());
}

// Encoding writes no padding. "f" is 01100110: the first five bits, 01100, are 12 or M, and the
// remaining 110 is filled with zeros to 11000, 24 or Y, giving "MY".
TEST(Base32, EncodesAndDecodesTheRfc4648Vectors) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "MY"},
        {"fo", "MZXQ"},
        {"foo", "MZXW6"},
        {"foob", "MZXW6YQ"},
        {"fooba", "MZXW6YTB"},
        {"foobar", "MZXW6YTBOI"},
        {"12345678901234567890", kRfcSecret},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(sv::base32Encode(bytesOf(c.bytes)), c.text);
        EXPECT_EQ(sv::base32Decode(c.text), bytesOf(c.bytes));
    }
    // Every length and every byte value survive a round trip.
    sv::SplitMixRandom random(7);
    // Five bytes fill eight digits exactly, so lengths 0 to 41 meet each possible remainder
    // several times. The fixed seed makes a failure repeatable.
    for (std::size_t n = 0; n <= 41; ++n) {
        sv::Bytes b(n);
        for (auto& x : b) x = static_cast<std::uint8_t>(random.next());
        EXPECT_EQ(sv::base32Decode(sv::base32Encode(b)), b) << n;
    }
}

// Skipped characters do not end the input: "M=ZXW6YTBOI" still decodes whole. "MZXW6ytboi" keeps
// five digits, 25 bits, which make the three bytes of "foo"; the odd bit left over is dropped.
TEST(Base32, DecodingSkipsEverythingOutsideTheAlphabet) {
    const struct {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"MZXW6YTBOI======", "foobar"},
        {"MZXW 6YTB-OI\n", "foobar"},
        {"M=ZXW6YTBOI", "foobar"},
        {"mzxw6ytboi", ""},  // lower case is skipped, not folded
        {"MZXW6ytboi", "foo"},
        {"MZXW6018", "foo"},  // 0, 1, 8 and 9 are not base32 digits
        {"M", ""},            // five bits make no byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sv::base32Decode(c.text), bytesOf(c.bytes));
    }
}

// The colon between issuer and account stays literal while one inside the account becomes %3A, so
// the label splits in one place. Text beyond ASCII is encoded byte by byte: the rupee sign gives
// %E2%82%B9.
TEST(OtpauthUri, ComponentsArePercentEncoded) {
    const struct {
        const char* account;
        const char* issuer;
        const char* uri;
    } cases[] = {
        {"Owner", nullptr,
         "otpauth://totp/Storvane:Owner?secret=JBSWY3DP&issuer=Storvane&algorithm=SHA1&digits=6&"
         "period=30"},
        {"Ravi Kumar@shop:1", "Shop & Co/Pune",
         "otpauth://totp/Shop%20%26%20Co%2FPune:Ravi%20Kumar%40shop%3A1?secret=JBSWY3DP&issuer="
         "Shop%20%26%20Co%2FPune&algorithm=SHA1&digits=6&period=30"},
        {"a-b_c.d!e~f*g'h(i)", "\xE2\x82\xB9 Store?=",
         "otpauth://totp/%E2%82%B9%20Store%3F%3D:a-b_c.d!e~f*g'h(i)?secret=JBSWY3DP&issuer="
         "%E2%82%B9%20Store%3F%3D&algorithm=SHA1&digits=6&period=30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        svtest::Core core;
        // A null char pointer cannot be turned into a json string, so the case without an issuer
        // passes two arguments and gets the default issuer.
        const json args = c.issuer ? json::array({c.account, "JBSWY3DP", c.issuer})
                                   : json::array({c.account, "JBSWY3DP"});
        EXPECT_EQ(sv::operations().callJson(core, "buildOtpauthUri", args), c.uri);
    }
}

// Codes are compared as text because leading zeros count: "005924" as a number would lose two
// digits.
TEST_F(Totp, Rfc6238Sha1Vectors) {
    const struct {
        std::int64_t seconds;
        const char* code;
    } cases[] = {
        {59, "287082"},         {1111111109, "081804"}, {1111111111, "050471"},
        {1234567890, "005924"}, {2000000000, "279037"}, {20000000000, "353130"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(sv::totpCode(*crypto, kRfcSecret, c.seconds * 1000), c.code);
        // The extra 999 ms must be cut off, not rounded up. 59,999 ms is still step 1 (30 to 59
        // s); rounded to 60 s it would be step 2 with another code.
        EXPECT_EQ(call("totpCode", json::array({kRfcSecret, c.seconds * 1000 + 999})), c.code);
        setNow(c.seconds);
        EXPECT_EQ(call("totpCode", json::array({kRfcSecret})), c.code);  // now, from the clock
    }
}

TEST_F(Totp, OneStepEitherSideIsAcceptedTwoAreNot) {
    // Integer division gives step 37037036, which starts at second 1111111080; the vector's own
    // time is that step's last second.
    const std::int64_t step = 1111111109 / 30;
    const struct {
        int offset;
        bool accepted;
    } cases[] = {{-2, false}, {-1, true}, {0, true}, {1, true}, {2, false}};
    // At the first and the last second of the step: the window counts steps, not seconds.
    for (std::int64_t now : {step * 30, step * 30 + 29}) {
        setNow(now);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(now) + " offset " + std::to_string(c.offset));
            // At the first second of the step, the code at offset -2 stopped being current just 30
            // s ago and is refused. At the last second, the code at offset -1 began 59 s ago and
            // still passes.
            const std::string code = sv::totpCodeAtStep(*crypto, kRfcSecret, step + c.offset);
            EXPECT_EQ(call("verifyTotp", json::array({kRfcSecret, code})), c.accepted);
        }
    }
}

// Second 59 lies in step 1, whose code is 287082. Most entries are near misses of that code, so
// trimming, number parsing or folding full-width digits would let them through.
TEST_F(Totp, MalformedCodesAreRefusedWithoutAnyHmac) {
    setNow(59);
    const json codes[] = {
        "2870820", "28708a",
        "",        "28708",
        "287 08",  "+87082",
        " 287082", "\xEF\xBC\x92\xEF\xBC\x98\xEF\xBC\x97\xEF\xBC\x90\xEF\xBC\x98\xEF\xBC\x92",
        287082,    nullptr};
    for (const json& code : codes) {
        SCOPED_TRACE(code.dump());
        EXPECT_EQ(call("verifyTotp", json::array({kRfcSecret, code})), false);
        // The direct function takes a string, so the number and the null are tried as an empty
        // code here.
        EXPECT_FALSE(sv::verifyTotp(*crypto, kRfcSecret,
                                    code.is_string() ? code.get<std::string>() : "", 59000));
    }
    EXPECT_EQ(crypto->hmacCalls, 0);
    // A well-formed code costs the three steps of the window.
    EXPECT_EQ(call("verifyTotp", json::array({kRfcSecret, "287082"})), true);
    // The count was still zero before this call. The code belongs to step 1, the middle of the
    // window, and steps 0 and 2 are computed as well.
    EXPECT_EQ(crypto->hmacCalls, 3);
}

// Twenty bytes are 160 bits, exactly 32 digits of five bits, so nothing is left over at the end.
TEST_F(Totp, GeneratedSecretIsTwentySecureRandomBytes) {
    const json secret = call("generateTotpSecret", json::array());
    ASSERT_TRUE(secret.is_string());
    EXPECT_EQ(secret.get<std::string>().size(), 32u);
    ASSERT_EQ(crypto->lastRandom.size(), 20u);
    // Has to come before the second draw below, which replaces lastRandom.
    EXPECT_EQ(sv::base32Decode(secret), crypto->lastRandom);
    EXPECT_NE(call("generateTotpSecret", json::array()), secret);
}

TEST_F(Totp, SecretAndEnrolmentOnTheUser) {
    sv::createDatabase(core, false);
    const std::string secret = sv::generateTotpSecret(*crypto);
    setNow(1718000000);
    const std::string now = sv::totpCode(*crypto, secret, 1718000000000);
    // 60,000 ms is exactly two steps back, one more than the window allows.
    const std::string stale = sv::totpCode(*crypto, secret, 1718000000000 - 60000);

    // Not set up: nothing stored, no code can pass.
    EXPECT_EQ(call("isTotpEnrolled", json::array({1})), false);
    EXPECT_EQ(call("getTotpSecret", json::array({1})), nullptr);
    // The answer has three values: null when there is no secret to check against, false for a
    // wrong code and true for a right one. A caller must not treat null as a plain refusal.
    EXPECT_EQ(call("verifyUserTotp", json::array({1, now})), nullptr);

    // Set-up started: the secret is stored, enrolment stays off, so sign-in ignores it.
    call("setTotpSecret", json::array({1, secret}));
    EXPECT_EQ(call("getTotpSecret", json::array({1})), secret);
    EXPECT_EQ(call("isTotpEnrolled", json::array({1})), false);

    call("markTotpEnrolled", json::array({1}));
    EXPECT_EQ(call("isTotpEnrolled", json::array({1})), true);
    EXPECT_EQ(call("findUserByPin", json::array({svtest::kOwnerPin})),
              json::parse(R"({"id":1,"username":"Owner","role":"SUPERADMIN","totp_enrolled":1})"));
    EXPECT_EQ(call("verifyUserTotp", json::array({1, now})), true);
    EXPECT_EQ(call("verifyUserTotp", json::array({1, stale})), false);
    EXPECT_EQ(call("isTotpEnrolled", json::array({2})), false);  // only the owner's row changed

    // Disabling clears both columns together.
    call("disableTotp", json::array({1}));
    // Reads the row itself, because getTotpSecret answers null for the empty text stored here and
    // would hide what the column holds.
    EXPECT_EQ(core.db().queryOne("SELECT totp_secret, totp_enrolled FROM users WHERE id = 1"),
              json::parse(R"({"totp_secret":"","totp_enrolled":0})"));
    EXPECT_EQ(call("getTotpSecret", json::array({1})), nullptr);
    EXPECT_EQ(call("verifyUserTotp", json::array({1, now})), nullptr);

    // A user that does not exist reads as not set up.
    EXPECT_EQ(call("isTotpEnrolled", json::array({99})), false);
    EXPECT_EQ(call("getTotpSecret", json::array({99})), nullptr);

    // Runs last so that the log lines of all the operations above are searched for the secret.
    for (const auto& l : core.log->lines) EXPECT_EQ(l.text.find(secret), std::string::npos);
}

}  // namespace
