// The GST filing summary worked through one month: the shop's local days decide the month, an
// inter-state bill's tax is IGST everywhere, voided bills count only as cancelled documents, and
// money is rounded half up to the paisa.
#include <iterator>
#include <string>

#include "bill_history_fixture.h"
#include "common/money.h"

namespace {

using sv::json;

// The tests share one small month whose figures can be checked by hand. Items read as product,
// quantity, taxable total, rate and tax amount, and a bill without customer_state is a Karnataka
// sale.
class GstReturns : public svtest::BillHistoryDb {
  protected:
    void SetUp() override {
        BillHistoryDb::SetUp();
        rice = addGstProduct("Rice", "1006", "KG");
        oil = addGstProduct("Oil", "1512", "L");
        // Soap has no HSN code on purpose, so that the summaries must show it under MISSING_HSN
        // instead of dropping it.
        soap = addGstProduct("Soap", "", "PC");
    }
    // June 2024: two local bills (one on the last evening), one to Tamil Nadu, one voided, and
    // one just after midnight on July 1 (still June 30 in UTC).
    void june() {
        putBill(fromLocal("2024-06-10 10:00:00"), {{rice, 2, 100, 5, 5}, {oil, 1, 200, 12, 24}});
        putBill(fromLocal("2024-06-15 12:00:00"), {{oil, 2, 400, 12, 48}},
                {{"customer_state", "Tamil Nadu"}, {"payment_mode", "UPI"}});
        putBill(fromLocal("2024-06-30 23:50:00"), {{soap, 3, 90, 18, 16.2}});
        // Bill numbers follow the order of these calls, not the dates: this voided bill is
        // BILL-00004 though dated before BILL-00003, and the July one is BILL-00005. Reordering
        // the calls breaks the numbers expected below.
        putBill(fromLocal("2024-06-20 09:00:00"), {{rice, 10, 500, 5, 25}}, {{"status", "VOID"}});
        putBill(fromLocal("2024-07-01 00:10:00"), {{rice, 1, 50, 5, 2.5}});
    }
    std::int64_t rice = 0, oil = 0, soap = 0;
};

TEST_F(GstReturns, Gstr3bSplitsLocalTaxAndShowsInterStateTaxAsIgst) {
    june();
    // Taxable value is 300 + 400 + 90 = 790, and tax is 5 + 24 + 48 + 16.2 = 93.2. The 12% row
    // holds both kinds of sale: the local 200 gives 12 and 12, while the Tamil Nadu 400 puts its
    // 48 in igst.
    EXPECT_EQ(ok("getGstr3bSummary", json::array({6, 2024})), json::parse(R"({
        "period":"062024","outward_taxable_supplies":790.0,"outward_zero_rated":0,
        "inward_reverse_charge":0,"itc_eligible":0,"net_tax_payable":93.2,
        "tax_by_rate":[
          {"rate":5.0,"taxable":100.0,"cgst":2.5,"sgst":2.5,"igst":0.0},
          {"rate":12.0,"taxable":600.0,"cgst":12.0,"sgst":12.0,"igst":48.0},
          {"rate":18.0,"taxable":90.0,"cgst":8.1,"sgst":8.1,"igst":0.0}]})"));
    // The bill of 00:10 on July 1 is July's.
    EXPECT_EQ(ok("getGstr3bSummary", json::array({7, 2024}))["outward_taxable_supplies"], 50.0);
}

TEST_F(GstReturns, HsnSummaryGroupsByCodeAndNamesMissingCodes) {
    june();
    // Rows run from the highest total_value down, tax included, which is why Soap at 106.2 stands
    // before Rice at 105 although its taxable value is lower.
    EXPECT_EQ(ok("getHsnSummary", json::array({"2024-06-01", "2024-06-30"})), json::parse(R"([
        {"hsn_code":"1512","description":"Oil","uom":"L","quantity":3.0,"total_value":672.0,
         "taxable_value":600.0,"cgst":12.0,"sgst":12.0,"igst":48.0,"total_tax":72.0},
        {"hsn_code":"MISSING_HSN","description":"Soap","uom":"PC","quantity":3.0,
         "total_value":106.2,"taxable_value":90.0,"cgst":8.1,"sgst":8.1,"igst":0.0,
         "total_tax":16.2},
        {"hsn_code":"1006","description":"Rice","uom":"KG","quantity":2.0,"total_value":105.0,
         "taxable_value":100.0,"cgst":2.5,"sgst":2.5,"igst":0.0,"total_tax":5.0}])"));
}

TEST_F(GstReturns, DocumentsOfAMonthFollowEveryWriteAndAnotherImage) {
    june();
    const json period = json::array({"2024-06-01", "2024-06-30"});
    // Asks for the summary anew on each call, so each check below sees whatever the code under
    // test kept or recomputed after the last change.
    const auto taxable = [&] {
        return ok("getGstr3bSummary", json::array({6, 2024}))["outward_taxable_supplies"];
    };
    EXPECT_EQ(taxable(), 790.0);
    // The documents of one month share their figures until anything is written.
    putBill(fromLocal("2024-06-29 18:00:00"), {{rice, 1, 100, 5, 5}});
    EXPECT_EQ(taxable(), 890.0);
    // The new code applies to a bill made earlier, so the summary takes it from the product as it
    // is now. A change to products must therefore refresh the figures just as a change to bills
    // does.
    db().execute("UPDATE products SET hsn_code = '3401' WHERE id = ?", json::array({soap}));
    const json hsn = ok("getHsnSummary", period);
    EXPECT_EQ(column(hsn, "hsn_code"), json::array({"1512", "1006", "3401"}));
    db().execute("UPDATE bills SET status = 'VOID' WHERE customer_state = 'Tamil Nadu'");
    // Voiding the Tamil Nadu bill takes its 400 off 890.
    EXPECT_EQ(taxable(), 490.0);

    svtest::Core other;
    sv::createDatabase(other, false);
    // Swapping in another database's image changes the data without a write to the bills, so
    // figures kept from the old one would still say 490 here.
    sv::openStoredDatabase(core, other.db().exportImage());
    EXPECT_EQ(taxable(), 0);
}

TEST_F(GstReturns, BillWiseSheetShowsInterStateTaxAsIgst) {
    june();
    // Each bill takes one line whatever its number of rates: BILL-00001 has 2.5 + 12 = 14.5 under
    // each local head. The voided bill is left out, dates are local, and the last line has no
    // newline after it.
    EXPECT_EQ(ok("buildGstr1Csv", json::array({6, 2024})),
              "Bill No,Date,Taxable Value,CGST,SGST,IGST,Total GST,Net Amount,Payment Mode\n"
              "BILL-00001,2024-06-10,300.00,14.50,14.50,0.00,29.00,329.00,CASH\n"
              "BILL-00002,2024-06-15,400.00,0.00,0.00,48.00,48.00,448.00,UPI\n"
              "BILL-00003,2024-06-30,90.00,8.10,8.10,0.00,16.20,106.20,CASH");
}

TEST_F(GstReturns, Gstr1RecordCountsVoidedBillsAsCancelledDocuments) {
    june();
    const json r = ok("buildGstr1Json", json::array({6, 2024, "29ABCDE1234F1Z5"}));
    EXPECT_EQ(r["gstin"], "29ABCDE1234F1Z5");
    EXPECT_EQ(r["fp"], "062024");
    // This record groups by rate alone and gives all rows one pos, so the 12% row under 29
    // includes the Tamil Nadu sale. The portal file instead makes a row for each state.
    EXPECT_EQ(r["b2cs"], json::parse(R"([
        {"typ":"OE","pos":"29","txval":100.0,"rt":5.0,"iamt":0.0,"camt":2.5,"samt":2.5},
        {"typ":"OE","pos":"29","txval":600.0,"rt":12.0,"iamt":48.0,"camt":12.0,"samt":12.0},
        {"typ":"OE","pos":"29","txval":90.0,"rt":18.0,"iamt":0.0,"camt":8.1,"samt":8.1}])"));
    EXPECT_EQ(r["hsn"]["data"], ok("getHsnSummary", json::array({"2024-06-01", "2024-06-30"})));
    EXPECT_EQ(r["doc"], json::parse(R"({"docdet":[{"doc_num":1,"from":"BILL-00001",
        "to":"BILL-00004","totnum":4,"cancel":1,"net_issue":3}]})"));
    // The optional fourth argument replaces the default pos of 29, and "X" as the GSTIN is
    // accepted here.
    EXPECT_EQ(ok("buildGstr1Json", json::array({6, 2024, "X", "33"}))["b2cs"][0]["pos"], "33");
}

TEST_F(GstReturns, AMonthOfOnlyVoidedBillsHasNoTaxButCountsItsDocuments) {
    putBill(fromLocal("2024-05-03 10:00:00"), {{rice, 1, 100, 5, 5}}, {{"status", "VOID"}});
    putBill(fromLocal("2024-05-31 22:00:00"), {{oil, 1, 200, 12, 24}}, {{"status", "VOID"}});
    const json b = ok("getGstr3bSummary", json::array({5, 2024}));
    EXPECT_EQ(b["tax_by_rate"], json::array());
    EXPECT_EQ(b["outward_taxable_supplies"], 0);
    EXPECT_EQ(b["net_tax_payable"], 0);
    EXPECT_EQ(ok("getHsnSummary", json::array({"2024-05-01", "2024-05-31"})), json::array());
    // Sales figures are empty but the document range is not, so the range has to be read from
    // bills of any status.
    EXPECT_EQ(ok("buildGstr1Json", json::array({5, 2024, "29ABCDE1234F1Z5"}))["doc"],
              json::parse(R"({"docdet":[{"doc_num":1,"from":"BILL-00001","to":"BILL-00002",
                  "totnum":2,"cancel":2,"net_issue":0}]})"));
    EXPECT_EQ(ok("buildGstr1Csv", json::array({5, 2024})),
              "Bill No,Date,Taxable Value,CGST,SGST,IGST,Total GST,Net Amount,Payment Mode");
    // An empty month: no documents at all.
    EXPECT_EQ(ok("buildGstr1Json", json::array({4, 2024, "29ABCDE1234F1Z5"}))["doc"],
              json::parse(R"({"docdet":[{"doc_num":1,"from":"","to":"","totnum":0,"cancel":0,
                  "net_issue":0}]})"));
}

TEST_F(GstReturns, OneProductAtTwoRatesIsOneHsnRowAndTwoSheetLines) {
    // The quote and the comma in the name force CSV quoting: the field is wrapped in quotes and
    // its inner quotes are doubled.
    db().execute("UPDATE products SET name = 'Oil \"Gold\", 1L' WHERE id = ?", json::array({oil}));
    putBill(fromLocal("2024-06-03 10:00:00"), {{oil, 1, 100, 5, 5}});
    putBill(fromLocal("2024-06-04 10:00:00"), {{oil, 2, 200, 12, 24}});
    putBill(fromLocal("2024-06-05 10:00:00"), {{soap, 1, 10, 18, 1.8}});
    const json june = json::array({"2024-06-01", "2024-06-30"});
    const json hsn = ok("getHsnSummary", june);
    ASSERT_EQ(hsn.size(), 2u);
    // Both oil sales fall in one row here, with quantity 1 + 2 and tax 5 + 24 = 29; the rate
    // summary and the CSV keep them apart.
    EXPECT_EQ(hsn[0]["quantity"], 3);
    EXPECT_EQ(hsn[0]["total_tax"], 29.0);
    EXPECT_EQ(column(ok("getHsnRateSummary", june), "gst_rate"), json::array({18.0, 12.0, 5.0}));
    EXPECT_EQ(ok("buildHsnCsv", june),
              "HSN Code,Description,GST Rate,UOM,Quantity,Taxable Value,CGST,SGST,IGST,Total "
              "Tax,Total Value\n"
              "MISSING_HSN,Soap,18%,PC,1,10.00,0.90,0.90,0.00,1.80,11.80\n"
              "1512,\"Oil \"\"Gold\"\", 1L\",12%,L,2,200.00,12.00,12.00,0.00,24.00,224.00\n"
              "1512,\"Oil \"\"Gold\"\", 1L\",5%,L,1,100.00,2.50,2.50,0.00,5.00,105.00");
}

TEST_F(GstReturns, Gstr1BillsListTheLocalPeriodNewestFirstAndMarkOtherStatesInterState) {
    june();
    // A bill whose state is blank was made at the counter; one naming no known state is still
    // another state's.
    putBill(fromLocal("2024-06-12 09:00:00"), {{rice, 1, 100, 5, 5}}, {{"customer_state", ""}});
    putBill(fromLocal("2024-06-13 09:00:00"), {{rice, 1, 100, 5, 5}},
            {{"customer_state", "  karnataka "}});
    putBill(fromLocal("2024-06-14 09:00:00"), {{rice, 1, 100, 5, 5}},
            {{"customer_state", "Atlantis"}});
    const json rows = ok("getGstr1Bills", json::array({"2024-06-01", "2024-06-30"}));
    struct Row {
        const char* number;
        const char* state;
        bool interState;
        double net;
    };
    // The stored state comes back untouched, blanks included, although the comparison ignores case
    // and outer blanks. The voided BILL-00004 is absent, and order follows the bill's time, so
    // BILL-00002 of June 15 precedes BILL-00008 of June 14.
    const Row expected[] = {
        {"BILL-00003", "Karnataka", false, 106.2}, {"BILL-00002", "Tamil Nadu", true, 448.0},
        {"BILL-00008", "Atlantis", true, 105.0},   {"BILL-00007", "  karnataka ", false, 105.0},
        {"BILL-00006", "", false, 105.0},          {"BILL-00001", "Karnataka", false, 329.0}};
    // The loop indexes expected by the number of rows returned, so a longer result must end the
    // test before it reads past the array.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(expected[i].number);
        EXPECT_EQ(rows[i]["bill_number"], expected[i].number);
        EXPECT_EQ(rows[i]["customer_state"], expected[i].state);
        EXPECT_EQ(rows[i]["inter_state"], expected[i].interState);
        EXPECT_NEAR(rows[i]["net_amount"].get<double>(), expected[i].net, 1e-9);
    }
    // The bill of 00:10 on July 1 (local) belongs to July only.
    const json july = ok("getGstr1Bills", json::array({"2024-07-01", "2024-07-01"}));
    ASSERT_EQ(july.size(), 1u);
    EXPECT_EQ(july[0]["bill_number"], "BILL-00005");
    // The stamp is returned as it was stored; local time is used to choose the bills, not to
    // rewrite them.
    EXPECT_EQ(july[0]["created_at"], fromLocal("2024-07-01 00:10:00"));
}

TEST_F(GstReturns, MoneyIsRoundedHalfUpToThePaisaAfterSumming) {
    struct Case {
        double rupees;
        std::int64_t paise;
    };
    // As a double, 1.005 lies just below its decimal value, so multiplying by 100 and rounding
    // plainly can give 100 instead of 101. The correction must stay tiny, since 1.0049 has to
    // remain 100. Negative halves go away from zero, so -1.005 gives -101.
    for (const Case& c : {Case{1.005, 101}, Case{2.675, 268}, Case{0.125, 13}, Case{1.0049, 100},
                          Case{0.1 + 0.2, 30}, Case{-1.005, -101}, Case{1234567.895, 123456790}}) {
        SCOPED_TRACE(c.rupees);
        EXPECT_EQ(sv::toPaise(c.rupees), c.paise);
    }
    // Two lines of 0.0025 rupees of tax each make half a paisa per head, rounded up.
    putBill(fromLocal("2024-06-03 10:00:00"), {{rice, 1, 0.0025, 5, 0.005}});
    // The taxable sum is 0.0025 + 10.0025 = 10.005, which becomes 10.01, whereas rounding each
    // line first would give 10.00.
    putBill(fromLocal("2024-06-03 11:00:00"), {{rice, 1, 10.0025, 5, 0.005}});
    const json b = ok("getGstr3bSummary", json::array({6, 2024}));
    EXPECT_EQ(b["tax_by_rate"], json::parse(R"([
        {"rate":5.0,"taxable":10.01,"cgst":0.01,"sgst":0.01,"igst":0.0}])"));
    // Net tax adds the heads after rounding, 0.01 + 0.01, so it agrees with the printed rows even
    // though the unrounded tax is 0.01 in all.
    EXPECT_EQ(b["net_tax_payable"], 0.02);
}

}  // namespace
