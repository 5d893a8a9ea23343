// Every registered operation, fed malformed argument text through the entry point the
// WebAssembly boundary calls, answers with an envelope: a result or a human error message, never
// a crash, an escaped exception or output that is not JSON. The cases are drawn from a seed;
// STORVANE_FUZZ_SEED=<number> replays a run.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "api/registry.h"
#include "common/stamps.h"
#include "data/open.h"
#include "test_support.h"

namespace {

using sv::json;

// Used when STORVANE_FUZZ_SEED is unset or empty, so an ordinary run draws the same cases each
// time.
constexpr std::uint64_t kDefaultSeed = 20240611;
// Positions tried one at a time: the longest operation takes fifteen arguments.
constexpr int kPositions = 16;
// Every hostile value at the first positions, where most operations read; a sample further on.
constexpr int kEveryValuePositions = 6;
constexpr int kValuesPerLaterPosition = 5;
// Lists drawn after the position sweep. With 28 malformed texts, 12 other top levels and 254
// positional cases, each operation gets 28 + 12 + 254 + 150 = 444 cases.
constexpr int kRandomCases = 150;

std::uint64_t fuzzSeed() {
    // Base 0 lets strtoull read the prefix: "16" and "0x10" both give 16, while "010" is octal and
    // gives 8. Text that starts with no number gives seed 0, not the default.
    const char* text = std::getenv("STORVANE_FUZZ_SEED");
    return text && *text ? std::strtoull(text, nullptr, 0) : kDefaultSeed;
}

// Each operation draws from its own stream, so adding an operation leaves the others' cases alone.
std::uint64_t streamSeed(std::uint64_t seed, const std::string& name) {
    // Folds the name in one byte at a time, xor then multiply, with unsigned arithmetic wrapping
    // modulo 2^64. The cast to unsigned char gives the same hash whether plain char is signed or
    // not. Changing a constant, or renaming an operation, changes the cases a given seed draws.
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : name) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return seed ^ h;
}

// nested(3) is "[[[]]]": balanced, valid JSON whose innermost array is empty. The depth tests
// count on that empty centre.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// A valid JSON string of 100,002 bytes, quotes included. malformedTexts() puts a bracket before it
// and leaves the list unclosed.
const std::string& longText() {
    static const std::string text = "\"" + std::string(100000, 'x') + "\"";
    return text;
}

// Argument values, as JSON text, that no operation expects at any position. Among them 2^63, one
// past the largest signed 64-bit integer, and 2^53 + 1, the first whole number a double rounds.
const std::vector<std::string>& hostileValues() {
    // Built once, on the first call, and handed out by reference afterwards. Each entry is the
    // JSON source of one value, so "\"NaN\"" is a string holding NaN; the bare word is not JSON
    // and belongs in malformedTexts(). In the same way 1e400 is quoted here, because unquoted it
    // would spoil the whole argument text.
    static const std::vector<std::string> values = [] {
        std::vector<std::string> v = {"\"x\"",
                                      "\"\"",
                                      "0",
                                      "-1",
                                      "-5.5",
                                      "1e308",
                                      "-1e308",
                                      "9223372036854775808",
                                      "-9223372036854775809",
                                      "18446744073709551616",
                                      "9007199254740993",
                                      "4.9e-324",
                                      "-0",
                                      "\"NaN\"",
                                      "\"Infinity\"",
                                      "\"-Infinity\"",
                                      "\"1e400\"",
                                      "\"12abc\"",
                                      "true",
                                      "false",
                                      "null",
                                      "{}",
                                      "[]",
                                      "[1,2,3]",
                                      "{\"a\":{\"b\":[null]}}",
                                      "{\"name\":1e308,\"quantity\":-3,\"pin\":[]}",
                                      "[{\"product_id\":\"1\"}]",
                                      "\"\\u0000\"",
                                      "\"\\u20b9 \\u0928\\u092e\"",
                                      "\"%_\\\\\"",
                                      "\"' OR 1=1 --\"",
                                      "\"2024-02-30\""};
        v.push_back(longText());
        // Valid JSON, but deeper than the 32 levels an argument may have, so it tests the depth
        // limit at whichever position it lands.
        v.push_back(nested(200));
        return v;
    }();
    return values;
}

// Whole argument texts that are not JSON, or not what the boundary passes.
const std::vector<std::string>& malformedTexts() {
    // The fuzz test runs these with mustRefuse set, so an entry that any operation could accept
    // would fail the run. 1e309 follows the JSON grammar but overflows a double. The raw byte
    // entries are invalid UTF-8: stray bytes, an overlong NUL, an encoded surrogate and a sequence
    // cut short.
    static const std::vector<std::string> texts = {"[",
                                                   "]",
                                                   "[1,",
                                                   "[1 2]",
                                                   "[1,]",
                                                   "[NaN]",
                                                   "[Infinity]",
                                                   "[-Infinity]",
                                                   "[undefined]",
                                                   "['x']",
                                                   "[0x10]",
                                                   "[01]",
                                                   "[1e309]",
                                                   "[-1e309]",
                                                   "[\"unterminated]",
                                                   "[\"\\x41\"]",
                                                   "[\"\\ud800\"]",
                                                   "[\"\xff\xfe\"]",
                                                   "[\"\xc0\x80\"]",
                                                   "[\"\xed\xa0\x80\"]",
                                                   "[\"a\x80z\"]",
                                                   "[\"\xe2\x82\"]",
                                                   "[] []",
                                                   "[0]garbage",
                                                   "[\"a\"\x01]",
                                                   std::string(100000, '['),
                                                   nested(100000) + "]",
                                                   "[" + longText()};
    return texts;
}

// Well-formed texts whose top level is not the positional list.
const std::vector<std::string>& otherTopLevels() {
    // These run without mustRefuse, so a result and a clean refusal both pass. The last entry is
    // an empty list behind a UTF-8 byte order mark.
    static const std::vector<std::string> texts = {
        "",     "[]",        "{}",         "null",         "42",    "\"text\"",
        "true", "{\"0\":1}", nested(1000), nested(100000), " [ ] ", "\xef\xbb\xbf[]"};
    return texts;
}

// Keys for record(). An object gets a random few of them whatever the operation expects, so
// missing, surplus and mismatched fields all turn up.
const std::vector<std::string> kFieldNames = {"id",
                                              "name",
                                              "short_name",
                                              "phone",
                                              "email",
                                              "code",
                                              "type",
                                              "value",
                                              "pin",
                                              "role",
                                              "username",
                                              "barcode",
                                              "barcode_format",
                                              "category",
                                              "sub_category",
                                              "purchase_price",
                                              "mrp",
                                              "selling_price",
                                              "stock_quantity",
                                              "reorder_point",
                                              "uom",
                                              "hsn_code",
                                              "gst_rate",
                                              "company",
                                              "brand",
                                              "is_quick_add",
                                              "supplier_id",
                                              "image_key",
                                              "product_id",
                                              "product_name",
                                              "quantity",
                                              "discount",
                                              "customer_id",
                                              "expires_at",
                                              "min_bill_amount",
                                              "max_discount",
                                              "usage_limit",
                                              "referrer_phone",
                                              "birthday",
                                              "commission_pct",
                                              "base_salary",
                                              "is_active",
                                              "points_per_rupee",
                                              "rupees_per_point",
                                              "silver_threshold",
                                              "gold_threshold",
                                              "platinum_threshold",
                                              "referral_award_points",
                                              "loyalty_tier",
                                              "net_amount",
                                              "bill_number",
                                              "status"};

// Composes argument text from one random stream. Each draw moves the stream on, so an added,
// removed or reordered draw changes the cases that follow it for the same seed.
class Cases {
  public:
    explicit Cases(std::uint64_t seed) : random_(seed) {}

    // A value an operation might accept, so that later positions are reached.
    std::string plausible(int depth = 0) {
        // JSON source again, so strings carry their own quotes. Adding or removing an entry
        // changes what a given seed draws.
        static const std::vector<std::string> simple = {"1",
                                                        "2",
                                                        "3",
                                                        "0",
                                                        "100",
                                                        "12.5",
                                                        "\"1\"",
                                                        "\"SYSTEM\"",
                                                        "\"CASH\"",
                                                        "\"UPI\"",
                                                        "\"2024-06-10\"",
                                                        "\"2024-06-01\"",
                                                        "\"9876543210\"",
                                                        "\"PERCENTAGE\"",
                                                        "\"FLAT\"",
                                                        "\"owner\"",
                                                        "\"cashier\"",
                                                        "\"4821\"",
                                                        "\"JBSWY3DPEHPK3PXP\"",
                                                        "\"CODE128\"",
                                                        "\"EAN-13\"",
                                                        "\"8901234567890\"",
                                                        "\"Rice\"",
                                                        "[1,2,3]",
                                                        "null",
                                                        "true"};
        // At depth 0 or 1 the six outcomes are one record, one cart and four simple values.
        // Deeper, pick(1) can only be 0, which falls to the default and ends the recursion:
        // plausible(0) may open record(1), its field may open cart(2), and a field inside that
        // gets a simple or hostile value.
        switch (pick(depth > 1 ? 1 : 6)) {
            case 1:
                return record(depth + 1);
            case 2:
                return cart(depth + 1);
            default:
                return simple[pick(simple.size())];
        }
    }

    std::string hostile() { return hostileValues()[pick(hostileValues().size())]; }

    // One value in three is hostile. The depth is passed on to plausible(), since starting again
    // from 0 would remove the bound on nesting.
    std::string any(int depth = 0) { return pick(3) == 0 ? hostile() : plausible(depth); }

    // An object with a few of the fields the services read.
    std::string record(int depth) {
        std::string out = "{";
        // Zero to six fields. Keys are drawn independently, so the same key can appear twice in
        // one object.
        const std::size_t count = pick(7);
        for (std::size_t i = 0; i < count; ++i) {
            if (i) out += ",";
            out += "\"" + kFieldNames[pick(kFieldNames.size())] + "\":" + any(depth);
        }
        return out + "}";
    }

    // Cart lines, mostly shaped like the till's, with hostile numbers mixed in.
    std::string cart(int depth) {
        static const std::vector<std::string> quantities = {
            "1", "2", "-3", "0", "0.5", "1e308", "\"2\"", "null", "-1e308"};
        std::string out = "[";
        // Zero to three lines, so an empty cart is among the cases.
        const std::size_t count = pick(4);
        for (std::size_t i = 0; i < count; ++i) {
            if (i) out += ",";
            // A nonzero pick keeps the ordinary value: three times in four the product id is 1, 2
            // or 3, and two times in three each price, discount and rate is the usual one.
            // Otherwise any() supplies the value, which may be a whole nested record.
            out +=
                "{\"product_id\":" + (pick(4) ? std::to_string(1 + pick(3)) : any(depth)) +
                ",\"product_name\":\"Rice\",\"quantity\":" + quantities[pick(quantities.size())] +
                ",\"selling_price\":" + (pick(3) ? "50" : any(depth)) +
                ",\"mrp\":" + (pick(3) ? "60" : any(depth)) +
                ",\"discount\":" + (pick(3) ? "0" : any(depth)) +
                ",\"gst_rate\":" + (pick(3) ? "5" : any(depth)) + "}";
        }
        return out + "]";
    }

    // Plausible values around the given one, so checks before and after it are passed.
    std::string at(int position, const std::string& value) {
        // Puts `position` plausible values before the given one and up to two after it. For
        // example, at(2, "null") can give [1,"CASH",null,"100"]. The value is inserted as it
        // stands, so it must already be JSON text.
        std::string out = "[";
        for (int i = 0; i < position; ++i) out += plausible() + ",";
        out += value;
        for (std::size_t i = pick(3); i > 0; --i) out += "," + plausible();
        return out + "]";
    }

    std::string randomList() {
        // The + 1 makes the full length reachable: 0 to 16 arguments.
        const std::size_t count = pick(kPositions + 1);
        std::string out = "[";
        for (std::size_t i = 0; i < count; ++i) out += (i ? "," : "") + any();
        return out + "]";
    }

    // Gives an index from 0 to bound - 1, so pick(n) is zero one time in n. Callers pass a bound
    // of at least 1.
    std::size_t pick(std::size_t bound) { return static_cast<std::size_t>(random_.below(bound)); }

  private:
    sv::SplitMixRandom random_;
};

// Control bytes and bytes past ASCII as \xNN, long texts cut, so a failing case prints readably.
std::string printable(const std::string& text) {
    std::ostringstream out;
    // Cuts at 240 source bytes, before escaping. An escaped byte prints as four characters, so the
    // output can be longer than that.
    const std::size_t shown = text.size() > 240 ? 240 : text.size();
    for (std::size_t i = 0; i < shown; ++i) {
        // Where plain char is signed, a byte past ASCII would be negative, pass as a control
        // character and index the hex table below its start.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c >= 0x7f) {
            static const char* hex = "0123456789abcdef";
            out << "\\x" << hex[c >> 4] << hex[c & 15];
        } else {
            out << text[i];
        }
    }
    // Reports the full size, because a cut text alone would not tell a 300-byte case from a
    // 100,000-byte one.
    if (shown < text.size()) out << "... (" << text.size() << " bytes)";
    return out.str();
}

// What is wrong with one answer, or "" when it is a well-formed envelope.
std::string envelopeFault(const std::string& answer, bool mustRefuse) {
    // The checks run from the outside in, and each relies on those before it: the text parses, it
    // is an object, the flags are booleans, and then the result or the error is examined. The
    // first failure found is the one reported.
    json envelope;
    try {
        envelope = json::parse(answer);
    } catch (const json::exception&) {
        return "answer is not valid JSON: " + printable(answer);
    }
    if (!envelope.is_object() || !envelope.contains("ok") || !envelope["ok"].is_boolean())
        return "answer has no ok flag: " + printable(answer);
    // Required of refusals as well as successes, so it is checked before the two part ways.
    if (!envelope.contains("save") || !envelope["save"].is_boolean())
        return "answer has no save flag: " + printable(answer);
    if (envelope["ok"].get<bool>()) {
        // The key must be present, but its value may be null.
        if (!envelope.contains("result")) return "success without a result";
        // With mustRefuse set, even a perfectly formed success is a fault, since the text should
        // never have reached the operation.
        if (mustRefuse) return "malformed argument text ran the operation";
        return "";
    }
    // The order matters: the text is read only once the key is known to exist and to hold a
    // string.
    if (!envelope.contains("error") || !envelope["error"].is_string() ||
        envelope["error"].get<std::string>().empty())
        return "refusal without a message: " + printable(answer);
    const std::string message = envelope["error"].get<std::string>();
    if (message.find("json.exception") != std::string::npos)
        return "refusal shows the JSON library's text: " + printable(message);
    // Fragments of C++ library names that show up in exception texts. A message holding one was
    // passed through from the library instead of being written for the user.
    for (const char* internal : {"std::", "basic_string", "vector::", "_M_"})
        if (message.find(internal) != std::string::npos)
            return "refusal shows the C++ library's text: " + printable(message);
    return "";
}

// Refusals have no counter; the summary line derives them. With 444 cases, 100 answered and no
// faults, it prints 344 refused.
struct Tally {
    int cases = 0;
    int answered = 0;
    int faults = 0;
};

// googletest builds a new fixture for each parameter, so an operation has its own core, case
// stream and tally. Within an operation the cases share them and run in order.
class BoundaryFuzz : public ::testing::TestWithParam<std::string> {
  protected:
    // Runs once per operation, not per case. What an accepted case writes stays for the cases
    // after it, so a failure may depend on earlier cases and is replayed by running the whole
    // operation again.
    void SetUp() override { sv::createDatabase(core_, true); }

    // Runs one case and records at most one fault for it: each further check is made only while
    // `fault` is still empty. Exceptions are caught here, so one bad case does not stop the rest.
    void run(const std::string& argsText, bool mustRefuse = false) {
        const std::string& name = GetParam();
        // Counted before the call, so the case number in a failure message starts at 1.
        ++tally_.cases;
        std::string fault;
        try {
            const std::string answer = sv::operations().call(core_, name, argsText);
            if (verbose_)
                std::cerr << printable(argsText) << "\n  -> " << printable(answer) << "\n";
            fault = envelopeFault(answer, mustRefuse);
            // A handler that met a type it did not check: the user is told nothing useful.
            if (fault.empty()) {
                // The envelope can look sound while the handler failed inside on a JSON type
                // error, which shows only in the error log. The log grows over the whole
                // operation, so a case is blamed only when the number of matching lines has risen
                // above the count kept from earlier cases.
                const auto leaked = core_.lines(sv::LogLevel::Error, name + ": [json.exception");
                if (leaked.size() > libraryErrors_)
                    fault = "the handler read a value as the wrong type: " + leaked.back();
                // Updated after a fault too; otherwise one logged line would be blamed on each
                // later case.
                libraryErrors_ = leaked.size();
            }
            // Parsing again cannot fail here, since an empty fault means envelopeFault() has
            // already parsed this answer.
            if (fault.empty() && json::parse(answer)["ok"].get<bool>()) ++tally_.answered;
            // A refused call must leave the core answering: no transaction left open.
            if (fault.empty()) {
                const json after = json::parse(sv::operations().call(core_, "getSettings", "[]"));
                if (!after["ok"].get<bool>())
                    fault = "core stopped answering afterwards: " + after.dump();
            }
        } catch (const std::exception& e) {
            fault = std::string("exception escaped the boundary: ") + e.what();
        } catch (...) {
            fault = "a non-standard exception escaped the boundary";
        }
        if (fault.empty()) return;
        // Prints the first five faults in full and merely counts the others, so an operation that
        // fails on hundreds of cases stays readable. ADD_FAILURE does not end the test, and the
        // remaining cases still run.
        if (++tally_.faults <= 5)
            ADD_FAILURE() << name << " case " << tally_.cases << " with arguments "
                          << printable(argsText) << ": " << fault
                          << "\n  replay: STORVANE_FUZZ_SEED=" << seed_
                          << " core_tests --gtest_filter='*BoundaryFuzz*/" << name << "'";
    }

    // Must stay declared above cases_: members are initialised in declaration order, and the
    // stream seed is computed from this one.
    const std::uint64_t seed_ = fuzzSeed();
    // STORVANE_FUZZ_VERBOSE=1 prints every case and answer, so a crash shows its last case.
    const bool verbose_ = std::getenv("STORVANE_FUZZ_VERBOSE") != nullptr;
    // Matching error lines seen so far, the mark run() compares the log with.
    std::size_t libraryErrors_ = 0;
    Cases cases_{streamSeed(seed_, GetParam())};
    svtest::Core core_;
    Tally tally_;
};

TEST_P(BoundaryFuzz, AnswersMalformedArgumentsWithAnEnvelope) {
    const std::string& name = GetParam();
    std::cerr << "[fuzz] " << name << " seed " << seed_ << std::endl;  // named before a crash

    // The fixed texts draw nothing from the stream, so adding one leaves the generated arguments
    // unchanged for a given seed.
    for (const auto& text : malformedTexts()) run(text, true);
    for (const auto& text : otherTopLevels()) run(text);
    for (int position = 0; position < kPositions; ++position) {
        // Positions 0 to 5 take each of the 34 hostile values, 204 cases; positions 6 to 15 take
        // five draws each, 50 more. The value at a later position is random, so the same one may
        // come up twice there.
        if (position < kEveryValuePositions) {
            for (const auto& value : hostileValues()) run(cases_.at(position, value));
        } else {
            for (int i = 0; i < kValuesPerLaterPosition; ++i)
                run(cases_.at(position, cases_.hostile()));
        }
    }
    for (int i = 0; i < kRandomCases; ++i) run(cases_.randomList());

    std::cout << "[fuzz] " << name << ": " << tally_.cases << " cases, " << tally_.answered
              << " answered, " << tally_.cases - tally_.answered - tally_.faults << " refused, "
              << tally_.faults << " faults" << std::endl;
    // Fails on the total, so faults past the five printed ones still count.
    EXPECT_EQ(tally_.faults, 0) << "seed " << seed_;
}

// The list comes from the registry, so a newly registered operation is fuzzed with no change here.
INSTANTIATE_TEST_SUITE_P(EveryOperation, BoundaryFuzz,
                         ::testing::ValuesIn(sv::operations().names()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // The operation's name becomes the test's suffix, which the replay
                             // filter printed by run() relies on. googletest needs these suffixes
                             // to be unique and made of letters, digits and underscores.
                             return info.param;
                         });

}  // namespace

namespace {

// Parses without a guard: an answer that is not JSON throws, and googletest reports that as a
// failure of the calling test.
sv::json answerOf(svtest::Core& core, const std::string& name, const std::string& argsText) {
    return sv::json::parse(sv::operations().call(core, name, argsText));
}

// The faults the pass found, each kept with the answer it now gets.
TEST(BoundaryEnvelope, RefusesMalformedArgumentsWithAMessageThatSaysWhy) {
    // The arguments are a std::string because some rows are built with nested(); the other two
    // members point at literals.
    struct Case {
        const char* operation;
        std::string args;
        const char* error;
    };
    // Byte positions count from 1: in ["a", "\xff\xfe"] the bracket is byte 1 and the first bad
    // byte is byte 8. The messages are compared whole, so rewording one in the program means
    // changing its row here.
    const Case cases[] = {
        {"getSettings", "[1e309]", "Arguments for getSettings hold a number too large to read"},
        {"setSetting", "[\"a\", -1e400]",
         "Arguments for setSetting hold a number too large to read"},
        {"setSetting", "[\"a\", \"\xff\xfe\"]",
         "Arguments for setSetting are not valid JSON (at byte 8)"},
        {"getBillById", "[NaN]", "Arguments for getBillById are not valid JSON (at byte 2)"},
        {"writeAudit", nested(100000), "Arguments for writeAudit are nested too deeply"},
        {"getSettings", "[" + nested(40) + "]", "Arguments for getSettings are nested too deeply"},
        {"computeCouponDiscount", "[\"SV-ABC\", 100]", "Argument 1 must be a record"},
        {"computeCouponDiscount", "[null, 100]", "Argument 1 must be a record"},
        {"computeCheckDigit", "[\"1\", 1e15, 1]", "Length must be between 0 and 64"},
        {"computeCheckDigit", "[\"1\", -1, 1]", "Length must be between 0 and 64"},
        {"createCoupon", "[{\"type\": \"FLAT\", \"value\": 10, \"expiresInDays\": 1e308}]",
         "Expiry must be at most 36500 days away"},
        {"noSuchOperation", "[]", "Unknown operation: noSuchOperation"},
    };
    for (const auto& c : cases) {
        // A new core for each row, so no refusal can affect the next row.
        svtest::Core core;
        sv::createDatabase(core, false);
        const sv::json answer = answerOf(core, c.operation, c.args);
        EXPECT_EQ(answer["ok"], false) << c.operation;
        // The empty default turns a missing message into an ordinary mismatch that names the
        // operation, instead of an exception.
        EXPECT_EQ(answer.value("error", ""), c.error) << c.operation;
        EXPECT_TRUE(answerOf(core, "getSettings", "[]")["ok"].get<bool>()) << c.operation;
    }
}

TEST(BoundaryEnvelope, ArgumentsNestedUpToThirtyTwoLevelsAreRead) {
    svtest::Core core;
    sv::createDatabase(core, false);
    // Records nested `depth` deep, the innermost holding a key and a number.
    const auto records = [](int depth) {
        // records(2) is {"a": {"a": 1}}. Unlike nested(), the innermost container is not empty.
        std::string text;
        for (int i = 0; i < depth; ++i) text += "{\"a\": ";
        return text + "1" + std::string(depth, '}');
    };
    struct Case {
        std::string args;
        bool read;
    };
    // These rows pin the limit from both sides. Inside the argument list, 32 arrays around nothing
    // are read and 33 are refused. Records hold a number at the centre, and for them the line
    // falls one lower: 31 are read and 32 refused.
    const Case cases[] = {
        {"[" + nested(32) + ", \"x\"]", true},
        {"[" + nested(33) + ", \"x\"]", false},
        {"[" + records(31) + ", \"x\"]", true},
        {"[" + records(32) + ", \"x\"]", false},
        // Brackets and braces in text, after an escaped quote too, open nothing.
        {"[\"\\\"" + std::string(40, '[') + std::string(40, '{') + "\", \"x\"]", true},
        {"[{\"" + std::string(40, '[') + "\": 1}, \"x\"]", true},
    };
    for (const auto& c : cases) {
        // Names the failing row by its first 60 characters, as the rows differ mainly in long runs
        // of brackets.
        SCOPED_TRACE(c.args.substr(0, 60));
        const sv::json answer = answerOf(core, "writeAudit", c.args);
        if (c.read)
            EXPECT_EQ(answer["ok"], true) << answer.dump();
        else
            EXPECT_EQ(answer["error"], "Arguments for writeAudit are nested too deeply");
    }
}

TEST(BoundaryEnvelope, BirthdayCouponsSkipEntriesThatAreNoCustomerRecord) {
    svtest::Core core;
    sv::createDatabase(core, false);
    // The four entries are a number, a text, a null and an empty list, so none is an object. They
    // must be passed over without failing the call, and the result must be an empty list, not
    // null.
    const sv::json answer =
        answerOf(core, "issueBirthdayCoupons", "[[1, \"x\", null, []], \"2024-06-10\"]");
    ASSERT_EQ(answer["ok"], true) << answer.dump();
    EXPECT_EQ(answer["result"], sv::json::array());
}

}  // namespace

namespace {

// Random bytes as a JSON string: sometimes escaped code points (NUL and controls included),
// sometimes raw bytes that need not be UTF-8 at all.
std::string randomJsonText(sv::SplitMixRandom& random) {
    const bool raw = random.below(2) == 0;
    std::string out = "\"";
    for (std::uint64_t n = random.below(24); n > 0; --n) {
        const auto byte = static_cast<unsigned>(random.below(256));
        if (!raw || byte < 0x20 || byte == '"' || byte == '\\') {
            static const char* hex = "0123456789abcdef";
            out += std::string("\\u00") + hex[byte >> 4] + hex[byte & 15];
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out + "\"";
}

// The owner's audit filter fed random bytes in every field: an envelope every time, and a page
// that keeps to the filter whenever one comes back.
TEST(BoundaryEnvelope, TheAuditFilterTakesRandomBytes) {
    svtest::Core core;
    sv::createDatabase(core, false);
    sv::SplitMixRandom random(fuzzSeed());
    const char* kinds[] = {"CREATE_BILL", "VOID_BILL", "SETTING_CHANGED"};
    // The 300 rows are two hours apart, from 2024-05-29 16:26:40 to 2024-06-23 14:26:40 UTC, with
    // 100 of each kind. The details hold a percent sign and underscores, which are wildcards in
    // SQL LIKE, so a search for "100%" has literal text to find.
    for (int i = 0; i < 300; ++i)
        core.db().execute(
            "INSERT INTO audit_log (user_id, action, details, created_at) VALUES (?, ?, ?, ?)",
            json::array({i % 4 == 0 ? "1" : "SYSTEM", kinds[i % 3],
                         "row " + std::to_string(i) + " 100% _x_",
                         sv::utcStamp(1717000000 + i * 7200)}));
    // dump() writes the id as JSON text, quoted if it is a string, ready to stand as the first
    // argument.
    const std::string owner =
        sv::json(core.db().queryOne("SELECT id FROM users WHERE role = 'SUPERADMIN'")["id"]).dump();
    const char* fields[] = {"kind", "from", "to", "search", "beforeId", "limit"};
    core.takeSaveRequest();  // the trail is in place; a read must ask for no save
    int answered = 0;
    for (int c = 0; c < 400; ++c) {
        std::string filter = "{";
        json expectKind;
        for (const char* field : fields) {
            // Each field is left out half the time, so filters range from empty to all six fields.
            if (random.below(2)) continue;
            // Random bytes, a number, or a value of the field's own sort.
            const std::string name = field;
            std::string value;
            // One time in four random bytes, one time in four a number whatever the field, and
            // otherwise a value of the right sort.
            switch (random.below(4)) {
                case 0:
                    value = randomJsonText(random);
                    break;
                case 1:
                    // The cast comes before the subtraction: a draw of 10 must give -40, where
                    // unsigned arithmetic would wrap to a huge number. The range is -50 to 349,
                    // reaching past both ends of the 300 rows.
                    value = std::to_string(static_cast<std::int64_t>(random.below(400)) - 50);
                    break;
                default:
                    if (name == "kind")
                        value = std::string("\"") + kinds[random.below(3)] + "\"";
                    else if (name == "from" || name == "to")
                        value = "\"2024-05-" + std::to_string(10 + random.below(20)) + "\"";
                    else if (name == "search")
                        value = random.below(2) ? "\"100%\"" : "\"row 1\"";
                    else
                        value = std::to_string(random.below(320));
            }
            // A length of 1 means just the opening brace is there, so no comma is due yet.
            if (filter.size() > 1) filter += ",";
            filter += std::string("\"") + field + "\":" + value;
        }
        filter += "}";
        const std::string args = "[" + owner + "," + filter + "]";
        const std::string answer = sv::operations().call(core, "getAuditLog", args);
        const std::string fault = envelopeFault(answer, false);
        // Fatal, because the lines below read the envelope's members without checking them.
        ASSERT_EQ(fault, "") << printable(args);
        const json e = json::parse(answer);
        EXPECT_FALSE(e["save"].get<bool>()) << printable(args);
        // Refusing a filter is a correct answer; the page checks apply only to accepted ones.
        if (!e["ok"].get<bool>()) continue;
        ++answered;
        // Parsed only after the call accepted it, since a filter with invalid UTF-8 would throw
        // here.
        const json parsed = json::parse(filter);
        const json& page = e["result"];
        // Starts at the largest value so the first row passes. The ids must then strictly fall,
        // which also rules out a row appearing twice on a page.
        std::int64_t previous = INT64_MAX;
        for (const json& row : page["rows"]) {
            // Rows are arrays read by position: column 0 is the id and column 4 the kind.
            const std::int64_t id = row[0].get<std::int64_t>();
            EXPECT_LT(id, previous) << printable(args);
            previous = id;
            if (parsed.contains("kind")) {
                // Compared with whatever the filter held, even random text, so an operation that
                // ignored an odd kind and returned rows anyway would fail.
                EXPECT_EQ(row[4], parsed["kind"]) << printable(args);
            }
            if (parsed.contains("beforeId")) {
                // The bound is exclusive: with beforeId 10 the highest id allowed is 9. Reading it
                // as a double covers whole and fractional numbers alike.
                EXPECT_LT(id, parsed["beforeId"].get<double>()) << printable(args);
            }
        }
        // The total may be absent, but when given it cannot be smaller than the page it describes.
        if (page.contains("total")) {
            EXPECT_GE(page["total"].get<std::size_t>(), page["rows"].size()) << printable(args);
        }
        EXPECT_TRUE(json::parse(sv::operations().call(core, "getSettings", "[]"))["ok"]);
    }
    // Enough of the draws are well formed to reach the reader itself.
    EXPECT_GT(answered, 40);
    // Neither the reads nor the refusals may add to or remove from the trail, so the 300 inserted
    // rows must be exactly what is left.
    EXPECT_EQ(core.db().queryOne("SELECT COUNT(*) AS n FROM audit_log")["n"], 300);
}

}  // namespace
