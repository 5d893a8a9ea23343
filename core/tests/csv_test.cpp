// The cells of every sheet the core writes: text a spreadsheet would run as a formula stays text,
// numbers stay numbers (negative ones too) without float dust, and the sheets themselves keep a
// hostile product, bill or payment name as text.
#include "common/csv.h"

#include <cmath>
#include <limits>
#include <string>

#include "bill_history_fixture.h"

namespace {

using sv::json;

TEST(CsvCells, TextThatLooksLikeAFormulaGetsAnApostropheAndOddTextIsQuoted) {
    struct Case {
        std::string text;
        std::string cell;
    };
    const Case cases[] = {
        {"Rice", "Rice"},
        {"", ""},
        {"a,b", "\"a,b\""},
        {"5\" pipe", "\"5\"\" pipe\""},
        {"two\nlines", "\"two\nlines\""},
        {" padded", "\" padded\""},
        {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
        {"=1+1", "'=1+1"},
        {"+1", "'+1"},
        {"-2+3", "'-2+3"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\tx", "'\tx"},
        {"\r=1", "\"'\r=1\""},
        {"-", "'-"},
        // Only the first character matters: a formula sign inside the text is harmless.
        {"Rice = 1kg", "Rice = 1kg"},
        {"A-1", "A-1"},
        {"'quoted", "'quoted"},
        {" =1", "\" =1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(sv::csvText(c.text).text(), c.cell);
    }
    EXPECT_EQ(sv::csvText("Plain", true).text(), "\"Plain\"");
    EXPECT_EQ(sv::csvText("=1", true).text(), "\"'=1\"");
}

TEST(CsvCells, NumbersStayNumbersWithoutFloatDust) {
    struct Case {
        double value;
        const char* number;
        const char* amount;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {1062.1800000000001, "1062.18", "1062.18"},
        {0.1 + 0.2, "0.3", "0.30"},
        {-12.5, "-12.5", "-12.50"},
        {-1062.1800000000001, "-1062.18", "-1062.18"},
        {1180, "1180", "1180.00"},
        {0, "0", "0.00"},
        {-0.0, "0", "0.00"},
        {1.005, "1.005", "1.01"},
        {-1.005, "-1.005", "-1.01"},
        {0.125, "0.125", "0.13"},
        {2.0000001, "2", "2.00"},
        {nan, "", ""},
        {INFINITY, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(sv::csvNumber(c.value).text(), c.number);
        EXPECT_EQ(sv::csvAmount(c.value).text(), c.amount);
    }
    // Far past any shop's figures: still a number, never a crash or a cut text.
    EXPECT_EQ(std::stod(sv::csvNumber(1e300).text()), 1e300);
    EXPECT_EQ(std::stod(sv::csvAmount(-1e300).text()), -1e300);
    EXPECT_EQ(sv::csvRow({sv::csvText("-2+3"), sv::csvAmount(-2), sv::csvNumber(3)}),
              "'-2+3,-2.00,3");
}

class CsvExports : public svtest::BillHistoryDb {};

TEST_F(CsvExports, HostileNamesStayTextAndNegativeAmountsStayNumbers) {
    const std::int64_t link = addGstProduct("=HYPERLINK(\"http://x\",\"y\")", "@SUM(A1)", "+1");
    const std::int64_t plain = addGstProduct("-2+3", "1006", "KG");
    putBill(fromLocal("2024-06-10 10:00:00"), {{link, 1, 100, 18, 18}},
            {{"bill_number", "=1+1"}, {"payment_mode", "@SUM(A1)"}});
    // A bill whose line was taken back: its taxable value and tax are below zero.
    putBill(fromLocal("2024-06-11 10:00:00"), {{plain, -1, -50, 5, -2.5}},
            {{"payment_mode", "-2+3"}});
    const json june = json::array({"2024-06-01", "2024-06-30"});

    EXPECT_EQ(ok("buildGstr1Csv", json::array({6, 2024})),
              "Bill No,Date,Taxable Value,CGST,SGST,IGST,Total GST,Net Amount,Payment Mode\n"
              "'=1+1,2024-06-10,100.00,9.00,9.00,0.00,18.00,118.00,'@SUM(A1)\n"
              "BILL-00002,2024-06-11,-50.00,-1.25,-1.25,0.00,-2.50,-52.50,'-2+3");
    EXPECT_EQ(ok("buildHsnCsv", june),
              "HSN Code,Description,GST Rate,UOM,Quantity,Taxable Value,CGST,SGST,IGST,Total "
              "Tax,Total Value\n"
              "1006,'-2+3,5%,KG,-1,-50.00,-1.25,-1.25,0.00,-2.50,-52.50\n"
              "'@SUM(A1),\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",18%,'+1,1,100.00,9.00,9.00,"
              "0.00,18.00,118.00");

    // The audit's result comes back from the interface, so its texts are not trusted either.
    const json result = json::parse(R"j({"flaggedBills":[{"bill_number":"-2+3","flag_type":"+1",
        "severity":"@SUM(A1)","detail":"=HYPERLINK(\"http://x\",\"y\")",
        "created_at":"2024-06-10 00:10:00"}]})j");
    EXPECT_EQ(ok("buildAuditCsv", json::array({result})),
              "Bill No,Flag,Severity,Detail,Date\n"
              "'-2+3,'+1,'@SUM(A1),\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",2024-06-10 00:10");
}

TEST_F(CsvExports, AmountsSummedFromManyLinesComeOutToThePaisa) {
    const std::int64_t p = addGstProduct("Tea", "0902");
    // Ten lines of 0.1 + 0.2 rupees sum to binary dust; the sheets show paise.
    std::vector<Item> lines;
    for (int i = 0; i < 10; ++i) lines.push_back({p, 0.1, 0.1 + 0.2, 5, 0.015});
    putBill(fromLocal("2024-06-10 10:00:00"), lines);
    const std::string hsn = ok("buildHsnCsv", json::array({"2024-06-01", "2024-06-30"}));
    // Each head is rounded to the paisa and the total tax is their sum, as on every document.
    EXPECT_EQ(hsn.substr(hsn.find('\n') + 1), "0902,Tea,5%,PC,1,3.00,0.08,0.08,0.00,0.16,3.16");
}

}  // namespace
