// Random bytes fed to the customer import, as the rows of a file and as the boundary's argument
// text: never a crash, always a clear refusal or one result per row, and exactly the rows said to
// be imported are in the database, each with the ledger matching its opening balance. The cases
// are drawn from a seed; STORVANE_FUZZ_SEED=<number> replays a run.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "customer_fixture.h"
#include "customers/customer_import.h"

namespace {

using sv::json;
namespace cu = sv::customers;

constexpr int kFiles = 120;

std::uint64_t fuzzSeed() {
    const char* text = std::getenv("STORVANE_FUZZ_SEED");
    return text && *text ? std::strtoull(text, nullptr, 0) : 20261218;
}

class ImportFuzz : public svtest::CustomerDb {
  protected:
    // Any byte, but often the ones a file's structure and the checks turn on.
    char byte() {
        static const std::string common = "0123456789,\n\"\r \t=+-@'\\";
        if (random.below(2) == 0) return common[random.below(common.size())];
        return static_cast<char>(random.below(256));
    }
    std::string bytes(std::size_t most) {
        std::string out(random.below(most + 1), '\0');
        for (char& c : out) c = byte();
        return out;
    }
    // A phone the checks accept, a tenth of the time, so rows reach the database.
    std::string phoneOrBytes() {
        if (random.below(3) != 0) return bytes(14);
        std::string phone = "9";
        for (int i = 0; i < 9; ++i) phone += static_cast<char>('0' + random.below(10));
        return phone;
    }
    // A file of random bytes read the way the import dialog reads one: lines, then fields.
    json rowsOfFile() {
        std::string file = bytes(400);
        // Some lines shaped like a customer: name, phone, and opening points that may be odd.
        for (std::size_t i = random.below(4); i > 0; --i)
            file += "\n" + bytes(12) + "," + phoneOrBytes() + "," + bytes(6) + ",," + bytes(4) +
                    "," + bytes(8) + "," +
                    (random.below(2) ? std::to_string(random.below(5000)) : bytes(12));
        static const char* columns[] = {"name",    "phone", "email",  "city",
                                        "address", "tier",  "points", "dob"};
        json rows = json::array();
        std::size_t start = 0;
        for (int n = 2; start <= file.size(); ++n) {
            std::size_t end = file.find('\n', start);
            if (end == std::string::npos) end = file.size();
            const std::string line = file.substr(start, end - start);
            start = end + 1;
            json row = {{"row", n}};
            std::size_t from = 0;
            for (const char* column : columns) {
                std::size_t comma = line.find(',', from);
                if (comma == std::string::npos) comma = line.size();
                row[column] = from <= line.size() ? line.substr(from, comma - from) : "";
                from = comma + 1;
            }
            rows.push_back(row);
        }
        // Entries no file gives, which the boundary can still be sent.
        if (random.below(4) == 0) rows.push_back(json::array({bytes(5)}));
        if (random.below(4) == 0)
            rows.push_back({{"row", "x"}, {"name", 1e308}, {"phone", nullptr}});
        return rows;
    }

    // What must hold after an import answered `results` for `rows`.
    void expectHonestCount(const json& rows, const json& results, std::int64_t before) {
        ASSERT_TRUE(results.is_array());
        ASSERT_EQ(results.size(), rows.size());
        std::int64_t imported = 0;
        for (const json& r : results) {
            ASSERT_TRUE(r["ok"].is_boolean())
                << r.dump(-1, ' ', false, json::error_handler_t::replace);
            ASSERT_TRUE(r["message"].is_string());
            EXPECT_EQ(r["message"].get<std::string>().rfind("Row ", 0), 0u);
            if (r["ok"].get<bool>()) {
                ++imported;
                EXPECT_TRUE(r["id"].is_number_integer());
            }
        }
        EXPECT_EQ(count("customers"), before + imported);
        // Every opening balance is in the ledger too.
        EXPECT_EQ(db().queryOne("SELECT COUNT(*) AS n FROM customers c WHERE c.loyalty_points != "
                                "(SELECT COALESCE(SUM(points), 0) FROM reward_transactions t WHERE "
                                "t.customer_id = c.id)")["n"],
                  0);
    }

    sv::SplitMixRandom random{fuzzSeed()};
};

TEST_F(ImportFuzz, RowsOfRandomBytesGiveOneResultEachAndAnHonestCount) {
    for (int i = 0; i < kFiles; ++i) {
        const json rows = rowsOfFile();
        SCOPED_TRACE("file " + std::to_string(i) + ", seed " + std::to_string(fuzzSeed()));
        const std::int64_t before = count("customers");
        json results;
        ASSERT_NO_THROW(results = cu::importCustomers(core, rows));
        expectHonestCount(rows, results, before);
        if (HasFatalFailure()) return;
    }
}

TEST_F(ImportFuzz, RandomArgumentTextGetsAClearRefusalOrAResultPerRow) {
    int answered = 0;
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE("case " + std::to_string(i) + ", seed " + std::to_string(fuzzSeed()));
        const std::int64_t before = count("customers");
        // Raw bytes as the whole argument text, or the rows of a random file as JSON (bytes that
        // are not UTF-8 replaced, as a browser's text would have them).
        const bool raw = random.below(3) == 0;
        const json rows = raw ? json::array() : rowsOfFile();
        const std::string text =
            raw ? bytes(300)
                : json::array({rows}).dump(-1, ' ', false, json::error_handler_t::replace);
        const json answer = json::parse(sv::operations().call(core, "importCustomers", text));
        ASSERT_TRUE(answer["ok"].is_boolean());
        if (!answer["ok"].get<bool>()) {
            ASSERT_TRUE(answer["error"].is_string());
            EXPECT_FALSE(answer["error"].get<std::string>().empty());
            EXPECT_EQ(count("customers"), before);
            continue;
        }
        ++answered;
        const json sent = json::parse(text, nullptr, false);
        ASSERT_TRUE(sent.is_array() && !sent.empty());
        expectHonestCount(sent[0], answer["result"], before);
        if (HasFatalFailure()) return;
    }
    // The rows of a file are always read; only raw bytes may be refused.
    EXPECT_GT(answered, kFiles / 2);
}

}  // namespace
