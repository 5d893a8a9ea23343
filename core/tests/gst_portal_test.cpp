// The GSTR-1 file for the portal: its shape for B2C small supplies, the GSTIN check, refusals
// that name what to mend, and a month that reconciles to the paisa with the GSTR-3B and the HSN
// summaries.
#include <string>

#include "bill_history_fixture.h"
#include "common/money.h"
#include "reports/gstin.h"

namespace {

using sv::json;

// A registration widely quoted as a sound example, and a Karnataka one made to match it.
constexpr const char* kMaharashtraGstin = "27AAPFU0939F1ZV";
// The first two digits are the state code and the last character is computed from the fourteen
// before it, so changing one character of either constant means working out its final character
// again.
constexpr const char* kKarnatakaGstin = "29AAGCB7383J1Z4";

// Items given to putBill read as product, quantity, taxable total, rate in percent and tax amount:
// {rice, 2, 100, 5, 5} is two units worth 100 in all, with 5 of tax. A bill that names no
// customer_state counts as a Karnataka sale.
class PortalFile : public svtest::BillHistoryDb {
  protected:
    void SetUp() override {
        BillHistoryDb::SetUp();
        // The name is longer than 30 characters on purpose: the portal's desc field is expected to
        // stop at "Basmati Rice Premium Long Grai".
        rice = addGstProduct("Basmati Rice Premium Long Grain 5kg", "1006", "KG");
        oil = addGstProduct("Oil", "1512", "L");
        socks = addGstProduct("Socks", "6115", "PAIR");
    }
    json portal(int month, int year, const std::string& gstin) {
        return ok("buildGstr1PortalJson", json::array({month, year, gstin}));
    }
    // Takes the same arguments as portal() but hands back the refusal's message, so tests can pin
    // the exact wording the shop sees.
    std::string refused(int month, int year, const std::string& gstin) {
        return refusal("buildGstr1PortalJson", json::array({month, year, gstin}));
    }
    std::int64_t rice = 0, oil = 0, socks = 0;
};

// Characters count as 0-9 then A-Z for 10-35, weighted 1, 2, 1, 2 and so on; each product adds its
// quotient and remainder by 36. For 29AAGCB7383J1Z the sum is 176, which leaves 32 after division
// by 36, and 36 - 32 gives 4. The Maharashtra number sums to 221, leaves 5, and 31 is V.
TEST(Gstin, CheckCharacterFollowsThePublishedMethod) {
    EXPECT_EQ(sv::reports::gstinCheckCharacter("29AAGCB7383J1Z"), '4');
    EXPECT_EQ(sv::reports::gstinCheckCharacter("27AAPFU0939F1Z"), 'V');
    EXPECT_EQ(sv::reports::gstinProblem(kKarnatakaGstin), std::nullopt);
    EXPECT_EQ(sv::reports::gstinProblem(kMaharashtraGstin), std::nullopt);
}

TEST(Gstin, StatesAreKnownByTheirNamesAsTyped) {
    struct Case {
        const char* name;
        std::optional<std::string> code;
    };
    // Matching has to ignore case, outer blanks and doubled inner blanks, and to accept an
    // ampersand and the older name Orissa. Codes stay text because "01" would lose its zero as a
    // number. A blank name and an unknown one both give no code, so a caller that treats them
    // differently must test for blank itself.
    for (const Case& c :
         {Case{"Karnataka", "29"}, Case{" tamil  nadu ", "33"}, Case{"Jammu & Kashmir", "01"},
          Case{"Orissa", "21"}, Case{"Dadra and Nagar Haveli and Daman and Diu", "26"},
          Case{"Ladakh", "38"}, Case{"", std::nullopt}, Case{"Atlantis", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sv::reports::stateCode(c.name), c.code);
    }
}

TEST_F(PortalFile, MonthOfLocalAndInterStateSupplies) {
    // Five past midnight local time is still May 31 in UTC, so this bill drops out of June if the
    // month is taken from the stored stamp without conversion. The bill at 23:59 on June 30 guards
    // the other end.
    putBill(fromLocal("2024-06-01 00:05:00"), {{rice, 2, 100, 5, 5}, {oil, 1, 200, 12, 24}});
    putBill(fromLocal("2024-06-12 15:00:00"), {{oil, 2, 400, 12, 48}, {socks, 3, 300, 5, 15}},
            {{"customer_state", "Tamil Nadu"}});
    // The voided bill adds nothing to b2cs or hsn, yet it keeps its number, BILL-00003, and so
    // appears in totnum and cancel.
    putBill(fromLocal("2024-06-18 15:00:00"), {{socks, 1, 100, 5, 5}}, {{"status", "VOID"}});
    putBill(fromLocal("2024-06-30 23:59:00"), {{socks, 1, 100, 5, 5}});
    // Rows group by place of supply and rate: local 5% is rice 100 plus the last socks bill's 100,
    // and its tax of 10 splits into 5 and 5. INTRA rows carry no iamt key and INTER rows no camt
    // or samt, and a zero in their place would fail the comparison. HSN rows merge both kinds of
    // supply, so socks show 15 of IGST beside 2.5 and 2.5.
    EXPECT_EQ(portal(6, 2024, kKarnatakaGstin), json::parse(R"({
        "gstin":"29AAGCB7383J1Z4","fp":"062024","version":"GST3.2.4","hash":"hash",
        "b2cs":[
          {"sply_ty":"INTRA","pos":"29","typ":"OE","rt":5.0,"txval":200.0,"camt":5.0,"samt":5.0,
           "csamt":0},
          {"sply_ty":"INTRA","pos":"29","typ":"OE","rt":12.0,"txval":200.0,"camt":12.0,
           "samt":12.0,"csamt":0},
          {"sply_ty":"INTER","pos":"33","typ":"OE","rt":5.0,"txval":300.0,"iamt":15.0,"csamt":0},
          {"sply_ty":"INTER","pos":"33","typ":"OE","rt":12.0,"txval":400.0,"iamt":48.0,
           "csamt":0}],
        "hsn":{"hsn_b2c":[
          {"num":1,"hsn_sc":"1006","desc":"Basmati Rice Premium Long Grai","uqc":"KGS","qty":2.0,
           "rt":5.0,"txval":100.0,"iamt":0.0,"camt":2.5,"samt":2.5,"csamt":0},
          {"num":2,"hsn_sc":"1512","desc":"Oil","uqc":"LTR","qty":3.0,"rt":12.0,"txval":600.0,
           "iamt":48.0,"camt":12.0,"samt":12.0,"csamt":0},
          {"num":3,"hsn_sc":"6115","desc":"Socks","uqc":"PRS","qty":4.0,"rt":5.0,"txval":400.0,
           "iamt":15.0,"camt":2.5,"samt":2.5,"csamt":0}]},
        "doc_issue":{"doc_det":[{"doc_num":1,"docs":[{"num":1,"from":"BILL-00001",
          "to":"BILL-00004","totnum":4,"cancel":1,"net_issue":3}]}]}})"));
}

// The home state comes from the GSTIN passed in, so the same kind of Karnataka sale that is INTRA
// under the other number turns INTER here, with its whole tax of 18 in iamt. The row for 27 comes
// first although its bill was entered second.
TEST_F(PortalFile, PlaceOfSupplyIsComparedWithTheGstinsOwnState) {
    putBill(fromLocal("2024-06-05 10:00:00"), {{oil, 1, 100, 18, 18}});  // Karnataka
    putBill(fromLocal("2024-06-06 10:00:00"), {{oil, 1, 100, 18, 18}},
            {{"customer_state", "Maharashtra"}});
    const json b2cs = portal(6, 2024, kMaharashtraGstin)["b2cs"];
    // This must stop the test on a wrong size, because indexing a const JSON array past its end is
    // undefined behaviour.
    ASSERT_EQ(b2cs.size(), 2u);
    EXPECT_EQ(b2cs[0]["pos"], "27");
    EXPECT_EQ(b2cs[0]["sply_ty"], "INTRA");
    EXPECT_EQ(b2cs[1]["pos"], "29");
    EXPECT_EQ(b2cs[1]["sply_ty"], "INTER");
    EXPECT_EQ(b2cs[1]["iamt"], 18.0);
}

TEST_F(PortalFile, UnitsMapToThePortalsQuantityCodes) {
    struct Case {
        const char* uom;
        const char* uqc;
    };
    // A unit without a portal code, such as ML or a blank, falls back to OTH instead of blocking
    // the file, and the lookup ignores case.
    for (const Case& c : {Case{"PC", "PCS"}, Case{"KG", "KGS"}, Case{"L", "LTR"}, Case{"M", "MTR"},
                          Case{"BOX", "BOX"}, Case{"PAIR", "PRS"}, Case{"DOZ", "DOZ"},
                          Case{"kg", "KGS"}, Case{"ML", "OTH"}, Case{"", "OTH"}}) {
        SCOPED_TRACE(c.uom);
        db().execute("UPDATE products SET uom = ? WHERE id = ?", json::array({c.uom, oil}));
        // The cases share one database, so the previous case's sale is cleared to leave a single
        // HSN row at index 0.
        db().execute("DELETE FROM bill_items");
        db().execute("DELETE FROM bills");
        putBill(fromLocal("2024-06-05 10:00:00"), {{oil, 1, 100, 18, 18}});
        EXPECT_EQ(portal(6, 2024, kKarnatakaGstin)["hsn"]["hsn_b2c"][0]["uqc"], c.uqc);
    }
}

TEST_F(PortalFile, RefusesAFileThePortalWouldReject) {
    putBill(fromLocal("2024-06-05 10:00:00"), {{oil, 1, 100, 18, 18}});
    struct Case {
        std::string gstin;
        std::string message;
    };
    // The order of checks shows in the messages: length, pattern, state code, then check
    // character. 00AAGCB7383J1Z4 also has a wrong last character, but the state code is reported
    // because it is looked at first.
    const std::vector<Case> cases = {
        {"", "GSTIN must be 15 characters; \"\" has 0"},
        {"29AAGCB7383J1Z", "GSTIN must be 15 characters; \"29AAGCB7383J1Z\" has 14"},
        {"29AAGCB7383J1X4",
         "GSTIN 29AAGCB7383J1X4 does not have the GSTIN pattern (e.g. "
         "29ABCDE1234F1Z5)"},
        {"2AAAGCB7383J1Z4",
         "GSTIN 2AAAGCB7383J1Z4 does not have the GSTIN pattern (e.g. "
         "29ABCDE1234F1Z5)"},
        {"00AAGCB7383J1Z4", "GSTIN 00AAGCB7383J1Z4 starts with 00, which is no GST state code"},
        {"29AAGCB7383J1Z5",
         "GSTIN 29AAGCB7383J1Z5 has a wrong check character: the last character should be 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gstin);
        EXPECT_EQ(refused(6, 2024, c.gstin), c.message);
    }
    // Typed in lower case with blanks around it, a sound GSTIN is accepted.
    EXPECT_EQ(portal(6, 2024, " 29aagcb7383j1z4 ")["gstin"], kKarnatakaGstin);
    EXPECT_EQ(refused(13, 2024, kKarnatakaGstin), "Month must be from 1 to 12");
}

TEST_F(PortalFile, ProductsWithoutHsnAndUnknownStatesBlockTheFile) {
    const std::int64_t soap = addGstProduct("Soap", "", "PC");
    // This product has a code when it is sold; deleting it afterwards loses the code, while the
    // message can still name it.
    const std::int64_t gone = addGstProduct("Old Stock", "9999", "PC");
    putBill(fromLocal("2024-06-05 10:00:00"),
            {{soap, 1, 100, 18, 18}, {oil, 1, 100, 18, 18}, {gone, 1, 10, 18, 1.8}});
    db().execute("DELETE FROM products WHERE id = ?", json::array({gone}));
    EXPECT_EQ(refused(6, 2024, kKarnatakaGstin),
              "Cannot build the portal file: these products sold in the month have no HSN code: "
              "Old Stock (deleted product), Soap");
    // MISSING_HSN stays fine on the accountant's sheets.
    EXPECT_EQ(ok("getHsnSummary", json::array({"2024-06-01", "2024-06-30"})).size(), 2u);

    // Both HSN causes are cleared before the next bill, leaving the unknown state as the sole
    // reason for refusal.
    db().execute("UPDATE products SET hsn_code = '3401' WHERE id = ?", json::array({soap}));
    db().execute("DELETE FROM bill_items WHERE product_id = ?", json::array({gone}));
    putBill(fromLocal("2024-06-07 10:00:00"), {{oil, 1, 100, 18, 18}},
            {{"customer_state", "Atlantis"}});
    EXPECT_EQ(refused(6, 2024, kKarnatakaGstin),
              "Cannot build the portal file: bills of the month name a customer state that is "
              "no Indian state or union territory: \"Atlantis\"");
    // A voided bill's state does not matter.
    db().execute("UPDATE bills SET status = 'VOID' WHERE customer_state = 'Atlantis'");
    EXPECT_EQ(portal(6, 2024, kKarnatakaGstin)["b2cs"].size(), 1u);
}

// Generated bills: many products, rates and states, odd amounts with fractions of a paisa.
TEST_F(PortalFile, MonthReconcilesToThePaisaAcrossEveryDocument) {
    const char* states[] = {"Karnataka", "Tamil Nadu", "Kerala", "Maharashtra", "karnataka"};
    const double rates[] = {0, 5, 12, 18, 28};
    std::vector<std::int64_t> products;
    // Twelve products share seven codes, so item 0 in KG and item 7 in PC fall under the same
    // code, 3000.
    for (int i = 0; i < 12; ++i)
        products.push_back(addGstProduct("Item " + std::to_string(i), std::to_string(3000 + i % 7),
                                         i % 3 ? "PC" : "KG"));
    std::uint64_t seed = 12345;
    // The fixed seed makes each run build the same bills, and adding or moving a draw changes all
    // that follow. Unsigned overflow wraps by definition; the shift drops the low bits, which
    // repeat quickly in this kind of generator.
    const auto draw = [&seed](std::uint64_t bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % bound;
    };
    for (int b = 0; b < 300; ++b) {
        std::vector<Item> items;
        const auto lines = 1 + draw(4);
        for (std::uint64_t l = 0; l < lines; ++l) {
            const double qty = static_cast<double>(1 + draw(5));
            // Prices start from 1.00 to 999.99 rupees; the factor then leaves fractions of a
            // paisa, as 1.00 becomes 1.0137.
            const double price = static_cast<double>(100 + draw(99900)) / 100.0 * 1.0137;
            const double rate = rates[draw(5)];
            const double total = price * qty;
            items.push_back(
                {products[draw(products.size())], qty, total, rate, total * rate / 100});
        }
        // The base is midnight on June 1 at five and a half hours ahead of UTC, and the bound is
        // 30 days in seconds, so stamps reach the last second of June 30.
        const std::string stamp =
            sv::utcStamp(1717180200 + static_cast<std::int64_t>(draw(2592000)));
        json fields = {{"customer_state", states[draw(5)]}};
        if (draw(10) == 0) fields["status"] = "VOID";
        putBill(stamp, items, fields);
    }
    const json file = portal(6, 2024, kKarnatakaGstin);
    const json b3 = ok("getGstr3bSummary", json::array({6, 2024}));
    const json hsn = ok("getHsnSummary", json::array({"2024-06-01", "2024-06-30"}));
    const json hsnRates = ok("getHsnRateSummary", json::array({"2024-06-01", "2024-06-30"}));
    const json record = ok("buildGstr1Json", json::array({6, 2024, kKarnatakaGstin}));

    // Each row is rounded to whole paise before adding, so the sums are exact integers. A missing
    // key counts as zero because b2cs rows leave out the tax heads that do not apply.
    const auto paise = [](const json& rows, const char* key) {
        std::int64_t sum = 0;
        for (const auto& r : rows) sum += r.contains(key) ? sv::toPaise(r[key].get<double>()) : 0;
        return sum;
    };
    const json& b2cs = file["b2cs"];
    const json& hsnB2c = file["hsn"]["hsn_b2c"];
    const std::int64_t taxable = sv::toPaise(b3["outward_taxable_supplies"].get<double>());
    ASSERT_GT(taxable, 0);
    // These documents group the same lines differently, so rounding each row alone would not
    // agree: 10.004 twice is 2000 paise as two rows but 2001 as one.
    EXPECT_EQ(paise(b2cs, "txval"), taxable);
    EXPECT_EQ(paise(hsnB2c, "txval"), taxable);
    EXPECT_EQ(paise(hsn, "taxable_value"), taxable);
    EXPECT_EQ(paise(hsnRates, "taxable_value"), taxable);
    EXPECT_EQ(paise(record["b2cs"], "txval"), taxable);
    EXPECT_EQ(paise(b3["tax_by_rate"], "taxable"), taxable);
    struct Head {
        const char* portal;
        const char* summary;
    };
    std::int64_t tax = 0;
    for (const Head& h : {Head{"iamt", "igst"}, Head{"camt", "cgst"}, Head{"samt", "sgst"}}) {
        SCOPED_TRACE(h.summary);
        const std::int64_t head = paise(b3["tax_by_rate"], h.summary);
        // A head that is zero everywhere would match trivially, so the generated month must hold
        // both local and inter-state tax.
        EXPECT_GT(head, 0);
        EXPECT_EQ(paise(b2cs, h.portal), head);
        EXPECT_EQ(paise(hsnB2c, h.portal), head);
        EXPECT_EQ(paise(hsn, h.summary), head);
        EXPECT_EQ(paise(hsnRates, h.summary), head);
        EXPECT_EQ(paise(record["b2cs"], h.portal), head);
        tax += head;
    }
    EXPECT_EQ(sv::toPaise(b3["net_tax_payable"].get<double>()), tax);
    EXPECT_EQ(paise(hsn, "total_tax"), tax);
    EXPECT_EQ(paise(hsn, "total_value"), taxable + tax);

    // Against the unrounded lines, each figure is off by well under a rupee.
    const json raw = db().queryOne(
        "SELECT SUM(i.total) AS taxable, SUM(i.gst_amount) AS gst FROM bill_items i JOIN bills b "
        "ON b.id = i.bill_id WHERE b.status != 'VOID' AND date(b.created_at, 'localtime') "
        "BETWEEN '2024-06-01' AND '2024-06-30'");
    EXPECT_NEAR(sv::fromPaise(taxable), raw["taxable"].get<double>(), 1.0);
    EXPECT_NEAR(sv::fromPaise(tax), raw["gst"].get<double>(), 1.0);
    const json& docs = file["doc_issue"]["doc_det"][0]["docs"][0];
    // The count has no status filter because voided bills still use up document numbers.
    EXPECT_EQ(docs["totnum"].get<std::int64_t>(),
              db().queryOne("SELECT COUNT(*) AS n FROM bills WHERE date(created_at, 'localtime') "
                            "BETWEEN '2024-06-01' AND '2024-06-30'")["n"]
                  .get<std::int64_t>());
    EXPECT_GT(docs["cancel"].get<std::int64_t>(), 0);
}

}  // namespace
