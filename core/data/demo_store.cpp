/*
 * Fills the database with an invented shop, drawn from one seed around the core's current date. A
 * generator builds suppliers, products, salesmen and customers in memory, then plays out bills
 * against them, so that stock, points and spending build up as they would from sales. Product and
 * customer rows are written once those totals are final, and the bill rows follow them. The SQL is
 * queued on the way and run in one transaction, with segment tagging as a separate pass
 * afterwards. All draws share one stream, so adding, dropping or moving a draw changes everything
 * drawn after it.
 */
#include "data/demo_store.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "access/pin_verifier.h"
#include "common/money.h"
#include "common/stamps.h"
#include "customers/loyalty.h"
#include "customers/loyalty_config.h"
#include "customers/segmentation.h"
#include "data/demo_catalogue.h"
#include "data/wipe.h"
#include "inventory/barcode.h"
#include "sales/bill_statements.h"

namespace sv {
namespace {

// Draws from one seeded stream. The distributions are written out here rather than taken from
// <random>, whose distributions differ between standard libraries: the native and the
// WebAssembly build must turn one seed into one store.
class Draws {
  public:
    explicit Draws(std::uint64_t seed) : engine_(seed) {}

    // Whole number in [a, b], both ends included.
    std::int64_t between(std::int64_t a, std::int64_t b) {
        // The added 1 brings b into the range: between(9, 21) has a span of 13, so the remainder 0
        // to 12 gives 9 to 21. It needs a <= b, because b one below a makes the span zero and the
        // remainder undefined.
        const auto span = static_cast<std::uint64_t>(b - a) + 1;
        return a + static_cast<std::int64_t>(engine_() % span);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    // Rounding comes after scaling, so b itself can come out: decimal(1.05, 1.25, 2) with a unit
    // draw of 0.99 gives 1.248, which rounds to 1.25.
    double decimal(double a, double b, int places) {
        const double scale = std::pow(10.0, places);
        return std::round((a + unit() * (b - a)) * scale) / scale;
    }
    // Takes one draw whatever p is. As unit() stays below 1, a p of 1 is certain and a p of 0
    // impossible.
    bool chance(double p) { return unit() < p; }
    // The size must be at least 1: an empty list would ask for the range 0 to -1.
    std::size_t index(std::size_t size) {
        return static_cast<std::size_t>(between(0, static_cast<std::int64_t>(size) - 1));
    }
    // Returns what indexing the list returns, for the lists here a reference into the list itself,
    // so the list has to outlive the result.
    template <typename List>
    auto pick(const List& list) -> decltype(list[0]) {
        return list[index(list.size())];
    }
    // r uniform in [0, total), each weight taken off in turn; the first at which r <= 0.
    std::size_t weighted(const std::vector<double>& weights) {
        double total = 0;
        for (double w : weights) total += w;
        double r = unit() * total;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            // With weights 15, 55, 30 and a unit draw of 0.5, r starts at 50, falls to 35, then to
            // -20, and position 1 is chosen.
            r -= weights[i];
            if (r <= 0) return i;
        }
        // Reached when rounding in the subtractions leaves r a hair above zero after the last
        // weight. The list must not be empty, or this wraps round to a huge position.
        return weights.size() - 1;
    }
    template <typename T>
    void shuffle(std::vector<T>& list) {
        // Works from the back, swapping each place with one at or before it. An item may be
        // swapped with itself, which every order needs to be equally likely.
        for (std::size_t i = list.size(); i > 1; --i) std::swap(list[i - 1], list[index(i)]);
    }
    // k distinct positions of a list of n (all of them when k >= n), in drawn order.
    std::vector<std::size_t> sample(std::size_t n, std::size_t k) {
        std::vector<std::size_t> positions(n);
        for (std::size_t i = 0; i < n; ++i) positions[i] = i;
        k = std::min(k, n);
        // Only the first k places are shuffled, each filled from the positions not yet taken, so
        // it costs k draws and no position repeats. With n at 0 nothing is drawn and the result is
        // empty.
        for (std::size_t i = 0; i < k; ++i) std::swap(positions[i], positions[i + index(n - i)]);
        positions.resize(k);
        return positions;
    }

  private:
    // The C++ standard fixes this engine's output for a given seed, which is what lets different
    // builds share one stream.
    std::mt19937_64 engine_;
};

// The civil date of a count of days since 1970-01-01 (daysFromCivil's inverse).
std::string civilFromDays(std::int64_t z) {
    // Moves the start of the count to 1 March of year 0, so that a leap day falls at the end of a
    // counted year and the month arithmetic needs no special case.
    z += 719468;
    // Rounds down for negative counts too, where plain division would round towards zero: -1
    // belongs to era -1, not era 0. An era is 400 years, or 146097 days.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day count before dividing by 365. For 1970-01-01 the day of
    // the era is 135080, which gives year 369 of the era and, on the next line, day 306 of that
    // year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March as 0, so day 306 gives 10, which the lines below turn into
    // January.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February close the counted year but belong to the next civil one, hence the
    // added 1: 369 + 4 * 400 + 1 = 1970.
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", static_cast<long long>(y), m, d);
    return buf;
}

// Local calendar days counted back from today, turned into stored UTC instants.
class Calendar {
  public:
    // Today is read once, so a run that passes midnight still measures all its dates from the same
    // day. The fixed offsets below need the date in YYYY-MM-DD form.
    explicit Calendar(Core& core) : core_(core) {
        const std::string today = localToday(core);
        year_ = std::stoi(today.substr(0, 4));
        today_ = daysFromCivil(year_, std::stoi(today.substr(5, 2)), std::stoi(today.substr(8, 2)));
    }
    int year() const { return year_; }
    std::string localDate(std::int64_t daysAgo) const { return civilFromDays(today_ - daysAgo); }
    // Seconds since the epoch of a local date and time; SQLite's local-time rule, as everywhere.
    std::int64_t instant(std::int64_t daysAgo, int hour, int minute, int second) {
        char text[32];
        std::snprintf(text, sizeof text, "%s %02d:%02d:%02d", localDate(daysAgo).c_str(), hour,
                      minute, second);
        // The 'utc' modifier reads the text as local time and shifts it to UTC. strftime returns
        // text, so the cast is needed for the row to hold an integer. Each call is a query on the
        // open connection.
        const json row = core_.db().queryOne(
            "SELECT CAST(strftime('%s', ?, 'utc') AS INTEGER) AS s", json::array({text}));
        return row["s"].get<std::int64_t>();
    }

  private:
    Core& core_;
    int year_ = 1970;
    std::int64_t today_ = 0;
};

// A product as the generator tracks it. Bills take their quantities off the stock here, and the
// row is inserted from the final figures.
struct Product {
    std::int64_t id;
    std::string name;
    std::string category;
    std::string subCategory;
    std::string brand;
    std::string hsn;
    // Selling price of one unit before GST, which a bill adds on top.
    double price;
    double cost;
    double mrp;
    double gstRate;
    std::int64_t supplierId;
    std::int64_t stock;
    std::int64_t reorder;
    // Seconds since the epoch, turned into a stamp when the row is written.
    std::int64_t created;
    int cohort = 0;  // 0 none, 1 to 3 for dead-stock cohorts A, B and C
};

// What the bills need to know of a salesman. The weight is his relative chance of being put on a
// bill and is not stored.
struct Salesman {
    std::int64_t id;
    std::string name;
    double commission;
    double weight;
};

// The order matters: the values index the tag weights in bills() and match the positions of the
// weights drawn from in customers().
enum class Tag { Vip, Regular, New };

// A customer's running totals, added to bill by bill and written at the end.
struct Customer {
    std::int64_t id;
    std::string name;
    std::string state;
    Tag tag;
    // Also the limit on how far back this customer can be billed.
    std::int64_t createdDaysAgo;
    // Visits and spending leave voided bills out.
    std::int64_t visits = 0;
    double spent = 0;
    std::int64_t lastBill = -1;  // seconds since the epoch, voided bills included
    // Everything earned, left as it is by redemptions; the points field below is the balance after
    // them.
    std::int64_t earned = 0;
    std::int64_t points = 0;
    // Holds at least one bill whenever earned is above zero, which redemptions() relies on when it
    // picks one.
    std::vector<std::pair<std::int64_t, std::int64_t>> earningBills;  // id, instant
};

// Ten digits starting with 6 to 9, drawn again until the number is new to the given set.
// Suppliers, salesmen and customers each bring their own set, so numbers are distinct within each
// group.
std::string phoneDraw(Draws& d, std::set<std::string>& used) {
    static const char kFirst[] = {'6', '7', '8', '9'};
    for (;;) {
        std::string phone(1, kFirst[d.index(4)]);
        for (int i = 0; i < 9; ++i) phone += static_cast<char>('0' + d.between(0, 9));
        if (used.insert(phone).second) return phone;
    }
}

// The lists give at most 40 * 20 = 800 pairs, and the loop would not end once the set held them
// all. The largest caller asks for 200.
std::string nameDraw(Draws& d, std::set<std::string>& used) {
    for (;;) {
        std::string name = std::string(d.pick(demo::firstNames())) + " " + d.pick(demo::surnames());
        if (used.insert(name).second) return name;
    }
}

// Makes a name fit for an email address: "Main Store" becomes "main.store", and signs other than
// letters, digits and spaces are dropped. The casts matter because the character functions are
// undefined for negative values.
std::string lowerDotted(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == ' ')
            out += '.';
        else if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Pads to five digits but does not cut longer numbers: 42 gives BILL-00042 and 100000 gives
// BILL-100000.
std::string billNumber(std::int64_t n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "BILL-%05lld", static_cast<long long>(n));
    return buf;
}

// Halves go away from zero, so 2.5 becomes 3.
std::int64_t roundWhole(double v) {
    return std::llround(v);
}

// One line of a bill. The product pointer leads into the generator's product list, which must not
// grow while lines are in use.
struct Line {
    const Product* product;
    std::int64_t quantity;
    // Taken off each unit, not off the whole line.
    double discount;
    // After discount and before GST. Both this and the tax stay unrounded until they are stored or
    // summed.
    double total;
    double gst;
};

// Generation in the order of its draws; the statements pile up in `steps` and run at the end
// as one transaction.
class Generator {
  public:
    Generator(Core& core, std::uint64_t seed) : core_(core), d_(seed), cal_(core) {}

    json run() {
        config_ = customers::getLoyaltyConfig(core_);
        // The rows below are inserted with ids given outright from 1 up, so the wipe has to head
        // the list.
        steps_ = wipeBusinessDataSteps();
        suppliers();
        products();
        salesmen();
        customers();
        bills();
        redemptions();
        expenses();
        // Comes after the bills, since a product out of stock is passed over when a bill is
        // filled. Emptying shelves earlier would cost the store sales.
        stockSituations();
        writeCatalogue();
        writeCustomers();
        // Bills and their rows were drawn before the catalogue's final stock was known; they go
        // in after the rows they refer to.
        for (auto& s : billSteps_) steps_.push_back(std::move(s));
        for (auto& s : expenseSteps_) steps_.push_back(std::move(s));
        core_.db().runTransaction(steps_);
        return json{{"suppliers", supplierCount_},  {"products", products_.size()},
                    {"salesmen", salesmen_.size()}, {"customers", customers_.size()},
                    {"bills", billCount_},          {"billItems", itemCount_},
                    {"voidedBills", voidCount_},    {"expenses", expenseCount_}};
    }

  private:
    // A time from 09:00:00 to 21:59:59. Hour and minute are drawn in statements of their own
    // because C++ leaves the order of argument evaluation open, and the draws must come in one
    // fixed order.
    std::int64_t moment(std::int64_t daysAgo) {
        const int hour = static_cast<int>(d_.between(9, 21));
        const int minute = static_cast<int>(d_.between(0, 59));
        return cal_.instant(daysAgo, hour, minute, static_cast<int>(d_.between(0, 59)));
    }

    void suppliers() {
        // A copy, because shuffling reorders the list in place and the catalogue's own is const.
        std::vector<const char*> names(demo::supplierNames().begin(), demo::supplierNames().end());
        d_.shuffle(names);
        std::set<std::string> phones;
        const std::string stamp = nowStamp(core_);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto n = static_cast<std::int64_t>(i + 1);
            const std::string phone = phoneDraw(d_, phones);
            char gstin[32];
            // The remainders keep the text at 15 characters however many suppliers there are:
            // supplier 3 gets 29AAAAA1003A1Z3.
            std::snprintf(gstin, sizeof gstin, "29AAAAA%04lldA1Z%lld",
                          static_cast<long long>((1000 + n) % 10000),
                          static_cast<long long>(n % 10));
            steps_.push_back(
                {"INSERT INTO suppliers (id, name, contact_person, phone, email, address, gstin, "
                 "gst_number, is_active, created_at, updated_at) VALUES (?, ?, 'Accounts Desk', ?, "
                 "?, 'Industrial Area, Bengaluru', ?, ?, 1, ?, ?)",
                 json::array(
                     {n, names[i], phone,
                      "accounts" + std::to_string(n) + "." + lowerDotted(names[i]) + "@example.net",
                      gstin, gstin, stamp, stamp})});
        }
        // products() draws supplier ids from 1 up to this, so suppliers must come first.
        supplierCount_ = static_cast<std::int64_t>(names.size());
    }

    void products() {
        const auto target = static_cast<std::size_t>(d_.between(180, 260));
        // An eighth of the target, rounded up: a target of 181 gives 23.
        const std::size_t quota = (target + 7) / 8;
        for (const auto& trade : demo::trades()) {
            std::vector<std::pair<const char*, const char*>> combos;
            for (const char* brand : trade.brands)
                for (const char* item : trade.items) combos.emplace_back(brand, item);
            // Each brand is paired with each item, 160 pairs to a trade. Taking from the front of
            // the shuffled list means that no pair is used twice.
            d_.shuffle(combos);
            // The last term is the room left under the target. Its inner min stops the unsigned
            // subtraction from wrapping once the target is met. With a target of 181, seven full
            // quotas make 161, so an eighth trade adds 20.
            const std::size_t take =
                std::min({quota, combos.size(), target - std::min(target, products_.size())});
            for (std::size_t i = 0; i < take; ++i) {
                Product p;
                p.id = static_cast<std::int64_t>(products_.size() + 1);
                p.brand = combos[i].first;
                p.name = p.brand + " " + combos[i].second;
                p.category = trade.category;
                p.hsn = trade.hsnCode;
                p.price = static_cast<double>(d_.between(trade.priceFrom, trade.priceTo));
                // Cost is a share of the selling price and MRP a markup on it, both in whole
                // rupees: at a price of 1000, a share of 0.72 gives 720 and a markup of 1.15 gives
                // 1150.
                p.cost = static_cast<double>(
                    roundWhole(p.price * d_.decimal(trade.costShareFrom, trade.costShareTo, 2)));
                p.mrp = static_cast<double>(roundWhole(p.price * d_.decimal(1.05, 1.25, 2)));
                p.gstRate = d_.pick(trade.gstRates);
                p.subCategory = d_.pick(trade.subCategories);
                p.supplierId = d_.between(1, supplierCount_);
                p.stock = d_.between(30, 400);
                p.reorder = d_.between(5, 20);
                p.created = moment(d_.between(5, 150));
                products_.push_back(std::move(p));
            }
        }
        // Dead-stock cohorts: A sells only 31 to 45 days ago, B only 61 to 75, C never.
        const auto cohortSize = static_cast<std::size_t>(roundWhole(0.12 * products_.size()));
        const std::vector<std::size_t> chosen = d_.sample(products_.size(), cohortSize);
        // Rounded up, so the last cohort takes any shortfall: 25 chosen products give a third of
        // 9, and the cohorts get 9, 9 and 7.
        const std::size_t third = (chosen.size() + 2) / 3;
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            Product& p = products_[chosen[i]];
            if (i < 2 * third) {
                p.cohort = i < third ? 1 : 2;
                p.stock = d_.between(40, 200);
            } else {
                p.cohort = 3;
                p.stock = d_.between(20, 150);
                // Bills go back 90 days at most, so an age of 95 or more makes these products
                // older than every sale.
                p.created = moment(d_.between(95, 140));
            }
        }
    }

    void salesmen() {
        const std::int64_t count = d_.between(10, 20);
        // A fifth of the staff, but at least two, weigh three times as much as the rest. With 10
        // salesmen, two hold 6 of the 14 shares of the weight.
        const std::int64_t heavy = std::max<std::int64_t>(2, roundWhole(0.2 * count));
        std::set<std::string> names;
        std::set<std::string> phones;
        const std::string stamp = nowStamp(core_);
        for (std::int64_t i = 0; i < count; ++i) {
            Salesman s;
            s.id = i + 1;
            s.name = nameDraw(d_, names);
            const std::string phone = phoneDraw(d_, phones);
            char pin[8];
            // Starting at 1000 keeps the PIN at four digits without a leading zero.
            std::snprintf(pin, sizeof pin, "%04lld",
                          static_cast<long long>(d_.between(1000, 9999)));
            const double salary = static_cast<double>(d_.between(12000, 28000));
            s.commission = d_.decimal(1.5, 5, 1);
            const double customOrder = d_.decimal(1, 3, 1);
            s.weight = i < heavy ? 3 : 1;
            // Stored as every salesman PIN is: a verifier, never the digits.
            steps_.push_back(
                {"INSERT INTO salesmen (id, name, phone, pin, base_salary, default_commission_pct, "
                 "daily_allocation_pct, weekly_allocation_pct, monthly_allocation_pct, "
                 "yearly_allocation_pct, custom_order_pct, is_active, created_at) VALUES (?, ?, ?, "
                 "?, ?, ?, 40, 25, 20, 15, ?, 1, ?)",
                 json::array({s.id, s.name, phone, makePinVerifier(*core_.ports().crypto, pin),
                              salary, s.commission, customOrder, stamp})});
            salesmen_.push_back(std::move(s));
        }
    }

    void customers() {
        const std::int64_t count = d_.between(100, 200);
        std::set<std::string> names;
        std::set<std::string> phones;
        for (std::int64_t i = 0; i < count; ++i) {
            Customer c;
            c.id = i + 1;
            c.name = nameDraw(d_, names);
            CustomerRow row;
            row.phone = phoneDraw(d_, phones);
            row.email = lowerDotted(c.name) + std::to_string(d_.between(1, 99)) + "@example.com";
            const demo::City& city = d_.pick(demo::cities());
            c.state = city.state;
            row.city = city.name;
            row.address = std::to_string(d_.between(1, 999)) + ", " + city.name + " Main Road";
            char dob[48];
            const auto year = cal_.year() - d_.between(20, 55);
            const auto month = d_.between(1, 12);
            // Days stop at 28, so the date exists in every month, February included.
            std::snprintf(dob, sizeof dob, "%04lld-%02lld-%02lld", static_cast<long long>(year),
                          static_cast<long long>(month), static_cast<long long>(d_.between(1, 28)));
            row.dob = dob;
            c.tag = static_cast<Tag>(d_.weighted({15, 55, 30}));
            // New customers joined within the last two weeks, the others at least 20 days ago.
            c.createdDaysAgo = c.tag == Tag::New ? d_.between(0, 14) : d_.between(20, 180);
            row.created = moment(c.createdDaysAgo);
            // Both lists grow together, because writeCustomers() pairs them by position.
            customers_.push_back(std::move(c));
            customerRows_.push_back(std::move(row));
        }
    }

    // One bill to be drawn: its day and the group of products it sells from.
    struct Entry {
        std::int64_t daysAgo;
        int pool;  // 0 regular, 1 cohort A, 2 cohort B
    };

    // Lays down fixed minimums first: a busy today, six steady days, and enough bills for the two
    // cohorts that sold in the past. These come to at most 150 entries, so the filler below,
    // spread over 0 to 90 days ago, has room to run. The list is not in date order.
    std::vector<Entry> schedule() {
        std::vector<Entry> entries;
        for (auto n = d_.between(18, 30); n > 0; --n) entries.push_back({0, 0});
        for (std::int64_t day = 1; day <= 6; ++day)
            for (auto n = d_.between(6, 14); n > 0; --n) entries.push_back({day, 0});
        for (auto n = d_.between(10, 18); n > 0; --n) entries.push_back({d_.between(31, 45), 1});
        for (auto n = d_.between(10, 18); n > 0; --n) entries.push_back({d_.between(61, 75), 2});
        const auto total = static_cast<std::size_t>(d_.between(320, 560));
        while (entries.size() < total) entries.push_back({d_.between(0, 90), 0});
        return entries;
    }

    void bills() {
        const double pointsPerRupee = customers::loyaltyValue(core_, "points_per_rupee");
        // Indexed by cohort. The third dead-stock cohort gets no pool, which is what keeps it
        // unsold. The pointers hold because the product list no longer grows.
        std::vector<std::vector<Product*>> pools(3);
        for (auto& p : products_)
            if (p.cohort < 3) pools[p.cohort].push_back(&p);
        std::vector<double> salesmanWeights;
        for (const auto& s : salesmen_) salesmanWeights.push_back(s.weight);
        // In the order of Tag, so a Vip is 12 times as likely to be drawn as a New customer.
        static const double kTagWeight[] = {6, 2, 0.5};
        AmountFormatterPort& amount = *core_.ports().amount;

        const std::vector<Entry> entries = schedule();
        for (std::size_t e = 0; e < entries.size(); ++e) {
            const Entry& entry = entries[e];
            const std::vector<Product*>& pool = pools[entry.pool];
            // Positions are distinct, so a product appears at most once on a bill.
            const auto picked = d_.sample(pool.size(), static_cast<std::size_t>(d_.between(1, 6)));

            Customer* customer = nullptr;
            if (!d_.chance(0.2)) {
                std::vector<Customer*> eligible;
                std::vector<double> weights;
                for (auto& c : customers_)
                    if (c.createdDaysAgo >= entry.daysAgo) {
                        eligible.push_back(&c);
                        weights.push_back(kTagWeight[static_cast<int>(c.tag)]);
                    }
                // About one bill in five is a walk-in by the draw above, and a day on which no
                // customer had yet joined gives one too.
                if (!eligible.empty()) customer = eligible[d_.weighted(weights)];
            }
            const Salesman* salesman = nullptr;
            if (!d_.chance(0.03) && !salesmen_.empty())
                salesman = &salesmen_[d_.weighted(salesmanWeights)];

            // Hours outside the 9 to 21 range of ordinary bills, used for about one bill in 25.
            static const std::array<int, 7> kLateHours = {0, 1, 2, 3, 4, 5, 23};
            const int hour =
                d_.chance(0.04) ? d_.pick(kLateHours) : static_cast<int>(d_.between(9, 21));
            const int minute = static_cast<int>(d_.between(0, 59));
            const std::int64_t at =
                cal_.instant(entry.daysAgo, hour, minute, static_cast<int>(d_.between(0, 59)));

            std::vector<Line> lines;
            for (std::size_t k : picked) {
                Product* p = pool[k];
                if (p->stock <= 0) continue;
                // Capped by what is left on the shelf, so selling cannot take stock below zero.
                Line l{p, std::max<std::int64_t>(1, std::min(d_.between(1, 4), p->stock)), 0, 0, 0};
                // A few lines get a steep discount of 42 to 60 percent. A quarter of the rest get
                // one from 5 rupees up to 15 percent of the price: 5 to 30 at a price of 200. At a
                // price of 20 the upper end is lifted to 5, so that the range stays valid.
                if (d_.chance(0.03))
                    l.discount =
                        static_cast<double>(roundWhole(p->price * d_.decimal(0.42, 0.60, 2)));
                else if (d_.chance(0.25))
                    l.discount = static_cast<double>(
                        d_.between(5, std::max<std::int64_t>(5, roundWhole(0.15 * p->price))));
                // At a price of 500 with 50 off, two units make a total of 900, and GST at 18
                // percent adds 162.
                l.total = (p->price - l.discount) * static_cast<double>(l.quantity);
                l.gst = l.total * p->gstRate / 100;
                p->stock -= l.quantity;
                lines.push_back(l);
            }
            // Happens when everything picked was sold out or the pool is empty. The draws already
            // made stay spent.
            if (lines.empty()) continue;

            double mrpSum = 0, lineSum = 0, gstSum = 0;
            for (const auto& l : lines) {
                mrpSum += l.product->mrp * static_cast<double>(l.quantity);
                lineSum += l.total;
                gstSum += l.gst;
            }
            const double gross = round2(mrpSum);
            const double net = round2(lineSum + gstSum);
            // Measured from MRP, so it covers the gap between MRP and selling price as well as the
            // line discounts. With an MRP of 600, the two units above give a gross of 1200, a
            // discount of 300 and a net of 1062.
            const double discount = round2(gross - lineSum);
            const double gst = round2(gstSum);

            static const std::array<const char*, 3> kModes = {"UPI", "CASH", "CARD"};
            const char* mode = kModes[d_.weighted({45, 30, 25})];
            double received = net;
            // Compared as a string because two char pointers would compare addresses. Cash is
            // handed over in whole rupees: a net of 1062.40 with 30 extra gives 1092 received and
            // 29.60 back.
            if (std::string(mode) == "CASH")
                received = static_cast<double>(
                    roundWhole(net + static_cast<double>(d_.chance(0.03) ? d_.between(500, 2000)
                                                                         : d_.between(0, 50))));
            // The lower limit matters when no extra is drawn and rounding to whole rupees lands
            // just under the net.
            const double change = round2(std::max(0.0, received - net));

            std::string state = customer ? customer->state : "Karnataka";
            if (!customer && !d_.chance(0.85)) state = d_.pick(demo::otherStates());
            // Part points are dropped: 10.6 gives 10. Walk-ins earn none.
            const std::int64_t points =
                customer ? static_cast<std::int64_t>(std::floor(net * pointsPerRupee)) : 0;
            const bool isVoid = d_.chance(0.015);
            // A voided bill is stamped 2 to 25 minutes after it was made; the others store null.
            const json voidedAt = isVoid ? json(utcStamp(at + 60 * d_.between(2, 25))) : json();

            // The entry's number is the bill's id as well as its number: when an entry writes
            // no bill both are skipped, so the next bill the till makes (numbered from the
            // largest id) cannot meet a number already taken.
            const auto id = static_cast<std::int64_t>(e + 1);
            const std::string number = billNumber(id);
            const std::string stamp = utcStamp(at);
            billSteps_.push_back(
                {"INSERT INTO bills (id, bill_number, salesman_id, salesman_name, commission_pct, "
                 "gross_amount, total_discount, gst_amount, net_amount, payment_mode, "
                 "cash_received, change_amount, customer_id, customer_name, customer_state, "
                 "points_earned, points_redeemed, points_discount, status, voided_at, created_at) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?)",
                 json::array({id, number, salesman ? json(salesman->id) : json(),
                              salesman ? salesman->name : std::string(),
                              salesman ? salesman->commission : 0.0, gross, discount, gst, net,
                              mode, received, change, customer ? json(customer->id) : json(),
                              customer ? customer->name : std::string("Walk-in Customer"), state,
                              points, isVoid ? "VOID" : "COMPLETED", voidedAt, stamp})});
            for (const auto& l : lines)
                billSteps_.push_back(
                    {"INSERT INTO bill_items (bill_id, product_id, product_name, quantity, mrp, "
                     "selling_price, purchase_price, discount, gst_rate, gst_amount, total) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     json::array({id, l.product->id, l.product->name, l.quantity, l.product->mrp,
                                  l.product->price, l.product->cost, l.discount, l.product->gstRate,
                                  round2(l.gst), round2(l.total)})});
            // A void bill leaves no entry in the points ledger and adds nothing to the balance.
            if (customer && points > 0 && !isVoid) {
                billSteps_.push_back(
                    {"INSERT INTO reward_transactions (customer_id, bill_id, type, points, note, "
                     "created_at) VALUES (?, ?, 'EARN', ?, ?, ?)",
                     json::array({customer->id, id, points,
                                  sales::earnNote(amount, net, static_cast<double>(points)),
                                  stamp})});
                customer->earned += points;
                customer->points += points;
                customer->earningBills.emplace_back(id, at);
            }
            billSteps_.push_back(
                {"INSERT INTO audit_log (user_id, action, details, created_at) VALUES ('SYSTEM', "
                 "'CREATE_BILL', ?, ?)",
                 json::array({"Bill #" + number + " generated. Total: " + amount.format(net) + ".",
                              stamp})});

            if (customer) {
                if (!isVoid) {
                    ++customer->visits;
                    customer->spent += net;
                }
                // Entries are not in date order, so the latest time has to be kept by comparison
                // rather than by overwriting.
                customer->lastBill = std::max(customer->lastBill, at);
            }
            ++billCount_;
            itemCount_ += static_cast<std::int64_t>(lines.size());
            if (isVoid) ++voidCount_;
        }
    }

    void redemptions() {
        const double rupeesPerPoint = customers::loyaltyValue(core_, "rupees_per_point");
        std::vector<Customer*> earners;
        for (auto& c : customers_)
            if (c.earned > 0) earners.push_back(&c);
        const auto count = static_cast<std::size_t>(roundWhole(0.15 * earners.size()));
        for (std::size_t k : d_.sample(earners.size(), count)) {
            Customer& c = *earners[k];
            // Leaves at least 50 to redeem after the halving below. Customers passed over here are
            // not replaced, so fewer than 15 percent of earners may redeem.
            if (c.earned < 100) continue;
            // At most half of what was earned, so no balance goes below zero.
            const std::int64_t p = std::min(d_.between(50, 400), c.earned / 2);
            // The redemption is tied to one of the customer's own earning bills and takes its
            // time. With 300 earned and 220 drawn, 150 is redeemed and stored as -150.
            const auto& [billId, at] = c.earningBills[d_.index(c.earningBills.size())];
            billSteps_.push_back(
                {"INSERT INTO reward_transactions (customer_id, bill_id, type, points, note, "
                 "created_at) VALUES (?, ?, 'REDEEM', ?, ?, ?)",
                 json::array({c.id, billId, -p,
                              sales::redeemNote(*core_.ports().amount, static_cast<double>(p),
                                                static_cast<double>(p) * rupeesPerPoint),
                              utcStamp(at)})});
            c.points -= p;
        }
    }

    void expenses() {
        static const std::array<const char*, 3> kModes = {"CASH", "UPI", "CARD"};
        std::int64_t reference = 1001;
        // Stamped from the core's clock, not SQLite's, so one seed and clock give one store.
        const std::string stamp = nowStamp(core_);
        for (const auto& t : demo::expenseTemplates()) {
            // A category the shop already has keeps its budget.
            expenseSteps_.push_back(
                {"INSERT OR IGNORE INTO expense_categories (name, monthly_budget_limit, "
                 "created_at) VALUES (?, ?, ?)",
                 json::array({t.category, t.monthlyBudget, stamp})});
            // Six windows of 30 days that do not overlap: month 2 covers 60 to 89 days ago.
            for (std::int64_t month = 0; month < 6; ++month) {
                for (auto n = d_.between(t.entriesFrom, t.entriesTo); n > 0; --n) {
                    const std::string day = cal_.localDate(month * 30 + d_.between(0, 29));
                    const auto spent = static_cast<double>(d_.between(t.amountFrom, t.amountTo));
                    const std::string title = d_.pick(t.titles);
                    const char* mode = d_.pick(kModes);
                    // The category id is looked up by name when the statement runs, because a
                    // category that was already there keeps an id not known here.
                    expenseSteps_.push_back(
                        {"INSERT INTO expenses (title, amount, category, payment_mode, date, "
                         "expense_date, reference_number, notes, created_at) VALUES (?, ?, (SELECT "
                         "CAST(id AS TEXT) FROM expense_categories WHERE name = ?), ?, ?, ?, ?, ?, "
                         "?)",
                         json::array({title, spent, t.category, mode, day, day,
                                      "REF-" + std::to_string(reference++),
                                      title + " — auto-generated demo entry", stamp})});
                    ++expenseCount_;
                }
            }
        }
    }

    // Low and empty shelves among the products that sell.
    void stockSituations() {
        std::vector<Product*> regular;
        for (auto& p : products_)
            if (p.cohort == 0) regular.push_back(&p);
        // Fewer than 25 are chosen if there are not that many regular products.
        const std::vector<std::size_t> chosen = d_.sample(regular.size(), 25);
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            Product& p = *regular[chosen[i]];
            // The first 15 end between 1 and their reorder point and the rest at zero. This
            // replaces the stock left by the bills, so for these products sales and stock do not
            // add up to the opening figure.
            p.stock = i < 15 ? d_.between(1, std::max<std::int64_t>(1, p.reorder)) : 0;
        }
    }

    void writeCatalogue() {
        for (const auto& p : products_) {
            const std::string stamp = utcStamp(p.created);
            // The short name is the first 18 bytes of the name, and the brand fills the company
            // column as well.
            steps_.push_back(
                {"INSERT INTO products (id, barcode, barcode_format, name, short_name, category, "
                 "sub_category, purchase_price, mrp, selling_price, stock_quantity, reorder_point, "
                 "uom, hsn_code, gst_rate, company, brand, is_quick_add, supplier_id, created_at, "
                 "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'PC', ?, ?, ?, ?, 0, ?, "
                 "?, ?)",
                 json::array({p.id, inventory::makeInternalBarcode(p.id),
                              inventory::internalBarcodeFormat(p.id), p.name, p.name.substr(0, 18),
                              p.category, p.subCategory, p.cost, p.mrp, p.price, p.stock, p.reorder,
                              p.hsn, p.gstRate, p.brand, p.brand, p.supplierId, stamp, stamp})});
        }
    }

    void writeCustomers() {
        // The second values apply when the loyalty settings lack the key.
        const double silver = config_.value("silver_threshold", 25000.0);
        const double gold = config_.value("gold_threshold", 50000.0);
        const double platinum = config_.value("platinum_threshold", 100000.0);
        for (std::size_t i = 0; i < customers_.size(); ++i) {
            const Customer& c = customers_[i];
            const CustomerRow& r = customerRows_[i];
            const std::string created = utcStamp(r.created);
            // The starting value of -1 marks a customer who was never billed, whose last purchase
            // and last visit are stored as null.
            const json last = c.lastBill >= 0 ? json(utcStamp(c.lastBill)) : json();
            steps_.push_back(
                {"INSERT INTO customers (id, name, phone, email, address, city, state, "
                 "loyalty_tier, loyalty_points, segment, dob, anniversary, total_spend, "
                 "total_spent, visit_count, last_purchase_date, last_visit, created_at, "
                 "updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?, NULL, ?, ?, ?, ?, ?, ?, "
                 "?)",
                 json::array({c.id, c.name, r.phone, r.email, r.address, r.city, c.state,
                              customers::tierForSpend(c.spent, silver, gold, platinum), c.points,
                              r.dob, c.spent, c.spent, c.visits, last, last, created, created})});
        }
    }

    // The details that bills do not need, held apart until the customer's row is written.
    struct CustomerRow {
        std::string phone;
        std::string email;
        std::string city;
        std::string address;
        std::string dob;
        std::int64_t created = 0;
    };

    Core& core_;
    Draws d_;
    Calendar cal_;
    json config_;
    // Three queues because rows are drawn in one order and inserted in another: this one runs
    // first, then bills, then expenses.
    std::vector<Step> steps_;
    std::vector<Step> billSteps_;
    std::vector<Step> expenseSteps_;
    std::int64_t supplierCount_ = 0;
    // Bills, pools and redemptions hold pointers into this list and those of salesmen and
    // customers, so none may grow once bills() starts.
    std::vector<Product> products_;
    std::vector<Salesman> salesmen_;
    std::vector<Customer> customers_;
    std::vector<CustomerRow> customerRows_;
    std::int64_t billCount_ = 0;
    std::int64_t itemCount_ = 0;
    std::int64_t voidCount_ = 0;
    std::int64_t expenseCount_ = 0;
};

}  // namespace

json generateDemoStore(Core& core, std::uint64_t seed) {
    json counts = Generator(core, seed).run();
    // Returned with the counts so that a caller can ask for the same seed again.
    counts["seed"] = seed;
    // Runs after the transaction, so a failure here costs the tags and a warning but leaves the
    // store in place. A failure while generating goes to the caller instead.
    try {
        customers::runRfmTagging(core);
    } catch (const std::exception& e) {
        core.ports().warn(std::string("[seed] RFM tagging skipped: ") + e.what());
    }
    return counts;
}

}  // namespace sv
