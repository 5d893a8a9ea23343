// Barcode rules: check digits, format detection, random codes and in-store codes.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "api/registry.h"
#include "inventory/barcode.h"
#include "test_support.h"

namespace {

using sv::inventory::computeCheckDigit;
using sv::inventory::detectBarcodeFormat;
using sv::inventory::hasValidCheckDigit;
using sv::inventory::makeInternalBarcode;

// Weights 1 and 3 alternate from the given first weight, and the check digit brings the sum up to
// a multiple of ten. For 9638507 starting at 3: 27 + 6 + 9 + 8 + 15 + 0 + 21 = 86, so 4. A sum
// that is already a multiple of ten gives 0, not 10, as 8901234567890 (sum 130) and the empty text
// show.
TEST(CheckDigits, GS1SymbologiesAndPadding) {
    const struct {
        const char* digits;
        std::size_t n;
        int weight;
        int check;
    } cases[] = {
        {"400638133393", 12, 1, 1},  // EAN-13 4006381333931
        {"890123456789", 12, 1, 0},  // EAN-13 8901234567890 (demo product)
        {"9638507", 7, 3, 4},        // EAN-8 96385074
        {"03600029145", 11, 3, 2},   // UPC-A 036000291452
        {"2000001", 7, 3, 1},        // in-store id 1
        {"123", 7, 3, 6},            // padded to 1230000: 3 + 2 + 9 = 14
        {"963850799", 7, 3, 4},      // cut to its first 7 digits
        {"", 12, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.digits);
        EXPECT_EQ(computeCheckDigit(c.digits, c.n, c.weight), c.check);
    }
    // A letter among the counted digits and a first weight other than 1 or 3 are errors, not a
    // check digit of some default value.
    EXPECT_THROW(computeCheckDigit("12a4567", 7, 3), sv::Error);
    EXPECT_THROW(computeCheckDigit("1234567", 7, 2), sv::Error);
}

// The first weight has to suit the code's length: the digit next to the check digit weighs 3, so
// 13-digit codes start at 1 and 8- or 12-digit codes at 3. The same EAN-13 fails when started at
// 3. A letter makes the code invalid here without throwing, and empty text counts as valid, so a
// caller has to rule out blanks itself.
TEST(CheckDigits, ValidityOfCompleteCodes) {
    const struct {
        const char* code;
        int weight;
        bool valid;
    } cases[] = {
        {"4006381333931", 1, true},  {"4006381333932", 1, false}, {"96385074", 3, true},
        {"96385075", 3, false},      {"036000291452", 3, true},   {"036000291453", 3, false},
        {"4006381333931", 3, false}, {"9638507A", 3, false},      {"", 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(hasValidCheckDigit(c.code, c.weight), c.valid);
    }
}

// The code is 20, the id padded with zeros, then the check digit. Id 42 becomes 2000042 with sum 6
// + 4 + 6 = 16, so 20000424. Five digits of id fit in an EAN-8 and ten in an EAN-13, which is why
// 99999 and 100000 differ in format and 10000000000 is refused.
TEST(InternalBarcode, IdsUpToFiveDigitsAreEan8AndLargerOnesEan13) {
    const struct {
        std::int64_t id;
        const char* code;
        const char* format;
    } cases[] = {
        {1, "20000011", "EAN-8"},
        {2, "20000028", "EAN-8"},
        {42, "20000424", "EAN-8"},
        {99999, "20999995", "EAN-8"},
        {100000, "2000001000007", "EAN-13"},
        {9999999999LL, "2099999999998", "EAN-13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string code = makeInternalBarcode(c.id);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(sv::inventory::internalBarcodeFormat(c.id), c.format);
        // Every in-store code scans as its own format, never as a CODE128 fall-through.
        EXPECT_EQ(detectBarcodeFormat(code).format, c.format);
    }
    // The thirteen-digit form can also be asked for directly, even for an id small enough for
    // EAN-8.
    EXPECT_EQ(sv::inventory::makeInternalEan13(2), "2000000000022");
    EXPECT_THROW(makeInternalBarcode(-1), sv::Error);
    EXPECT_THROW(makeInternalBarcode(10000000000LL), sv::Error);
}

TEST(DetectBarcodeFormat, FirstMatchWins) {
    // The two lengths sit on either side of the limit: 48 characters are accepted and 49 are not.
    const std::string allowed48(48, 'A');
    const std::string allowed49(49, '7');
    // Blanks around the text are dropped first, and value carries the trimmed text even when no
    // format fits. A tab is therefore harmless at the ends but refused in the middle. Lowercase
    // letters pass as CODE128, while an underscore, a comma or an accented letter leaves the text
    // without a format.
    const struct {
        std::string text;
        bool valid;
        const char* format;  // nullptr: no format
        std::string value;
    } cases[] = {
        {"  4006381333931  ", true, "EAN-13", "4006381333931"},
        {"4006381333932", true, "CODE128", "4006381333932"},  // wrong check digit falls through
        {"96385074", true, "EAN-8", "96385074"},
        {"96385075", true, "CODE128", "96385075"},
        {"036000291452", true, "UPC-A", "036000291452"},
        {"abc-12", true, "CODE128", "abc-12"},
        {"A", true, "CODE39", "A"},
        {"7", true, "CODE39", "7"},
        {"%", true, "CODE39", "%"},
        {"AB_12", false, nullptr, "AB_12"},
        {"AB,12", false, nullptr, "AB,12"},
        {"caf\xC3\xA9", false, nullptr, "caf\xC3\xA9"},
        {"AB 12.$/+%", true, "CODE128", "AB 12.$/+%"},
        {"AB\t12", false, nullptr, "AB\t12"},
        {allowed48, true, "CODE128", allowed48},
        {allowed49, false, nullptr, allowed49},
        {"", false, nullptr, ""},
        {"   \t ", false, nullptr, ""},
        {"\xC2\xA0"
         "96385074\xE3\x80\x80",
         true, "EAN-8", "96385074"},  // no-break, ideographic
    };
    for (const auto& c : cases) {
        // The brackets make surrounding blanks and the empty text visible in a failure message.
        SCOPED_TRACE("[" + c.text + "]");
        const auto d = detectBarcodeFormat(c.text);
        EXPECT_EQ(d.valid, c.valid);
        // Text without a format must leave the optional empty, which is different from holding an
        // empty string.
        if (c.format)
            EXPECT_EQ(d.format, c.format);
        else
            EXPECT_FALSE(d.format.has_value());
        EXPECT_EQ(d.value, c.value);
    }
}

TEST(GenerateBarcode, GS1CodesCarryTheirCheckDigitAndOthersAreSkuCodes) {
    sv::SplitMixRandom random(11);
    // The regular expression below needs exactly eight base-36 digits, which holds for times from
    // 36^7 up to just under 36^8 milliseconds.
    const std::int64_t nowMs = 1718000000123LL;  // 2024: eight base-36 digits
    const struct {
        const char* format;
        const char* detected;
        std::size_t length;
    } gs1[] = {{"EAN-13", "EAN-13", 13}, {"EAN-8", "EAN-8", 8}, {"UPC-A", "UPC-A", 12}};
    for (const auto& g : gs1) {
        SCOPED_TRACE(g.format);
        // A wrong check digit would make the code fall through to CODE128 and fail the second
        // assertion. One wrong digit can still be right by chance, so each format is tried many
        // times.
        for (int i = 0; i < 200; ++i) {
            const std::string code = sv::inventory::generateBarcode(g.format, random, nowMs);
            ASSERT_EQ(code.size(), g.length);
            ASSERT_EQ(detectBarcodeFormat(code).format, g.detected) << code;
        }
    }
    const std::regex sku("SKU[0-9A-Z]{8}[0-9]{3}");
    // Empty and unknown format names are not refused; they get the same SKU code as CODE128 and
    // CODE39.
    for (const char* format : {"CODE128", "CODE39", "", "QR"}) {
        SCOPED_TRACE(format);
        const std::string code = sv::inventory::generateBarcode(format, random, nowMs);
        EXPECT_TRUE(std::regex_match(code, sku)) << code;
        // The eight characters after SKU depend only on the time passed in, so codes made in the
        // same millisecond differ only in their last three digits.
        EXPECT_EQ(code.substr(3, 8), "LX8KUC1N");  // 1718000000123 in base 36
    }
}

TEST(BarcodeOperations, ReachTheRegistryWithTheirRecordShapes) {
    svtest::Core core;
    // Arguments travel as the text of a JSON array in the order of the function's parameters, and
    // the reply is parsed back from text, so these checks see the record as a caller receives it.
    auto call = [&](const char* name, const char* args) {
        return sv::json::parse(sv::operations().call(core, name, args));
    };
    EXPECT_EQ(call("detectBarcodeFormat", R"([" 96385074 "])")["result"],
              sv::json::parse(R"({"valid":true,"format":"EAN-8","value":"96385074"})"));
    // A missing format is sent as an explicit null, so the key is present in every record compared
    // here.
    EXPECT_EQ(call("detectBarcodeFormat", R"(["  "])")["result"],
              sv::json::parse(R"({"valid":false,"format":null,"value":""})"));
    EXPECT_EQ(call("computeCheckDigit", R"(["400638133393", 12, 1])")["result"], 1);
    EXPECT_EQ(call("hasValidCheckDigit", R"(["96385074", 3])")["result"], true);
    EXPECT_EQ(call("makeInternalBarcode", "[42]")["result"], "20000424");
    // The error that computeCheckDigit throws when called directly arrives here as text in the
    // reply's error field, so its wording is part of what callers see.
    EXPECT_EQ(call("computeCheckDigit", R"(["1", 7, 5])")["error"], "First weight must be 1 or 3");
}

}  // namespace
