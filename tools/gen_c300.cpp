// Generates C300, the catalogue stress database: a new database with 300,000 products whose
// names, short names and barcodes look like a big shop's. Seeded, so every run writes the same.
//
//   storvane-gen-c300 OUT.sqlite [--products N] [--seed N]
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

#include "common/core.h"
#include "data/open.h"
#include "inventory/barcode.h"

namespace {

// Fills a freshly created database with made-up products and writes its whole image to the path
// given. One seeded random stream picks the words and figures of a product from the tables below,
// and a single prepared INSERT, bound anew on each round, stores them inside one transaction. The
// image is exported only after the COMMIT succeeds, so a failed insert leaves the output path
// untouched. Adding a table entry or moving a draw changes the rows that a given seed produces.
const char* kBrands[] = {"Amul",    "Tata",      "Britannia",  "Haldiram", "Parle",   "Dabur",
                         "Nestle",  "Patanjali", "Aashirvaad", "Fortune",  "MTR",     "Everest",
                         "Colgate", "Surf",      "Lifebuoy",   "Boat",     "Philips", "Prestige",
                         "Milton",  "Cello",     "Classmate",  "Puma",     "Bata",    "Raymond"};
const char* kItems[] = {"Rice",     "Atta",       "Toor Dal",  "Sugar",  "Tea",       "Coffee",
                        "Biscuits", "Namkeen",    "Ghee",      "Butter", "Paneer",    "Soap",
                        "Shampoo",  "Toothpaste", "Detergent", "Oil",    "Masala",    "Pickle",
                        "Notebook", "Pen",        "Bottle",    "Tiffin", "Earphones", "Charger",
                        "Kurta",    "Saree",      "Shirt",     "Jeans",  "Sandals",   "Towel"};
const char* kSizes[] = {"100g", "250g",      "500g",  "1kg",    "5kg",   "200ml",
                        "1L",   "Pack of 3", "Small", "Medium", "Large", "XL"};
const char* kCategories[] = {"Grocery",     "Personal Care", "Home",     "Stationery",
                             "Electronics", "Fashion",       "Footwear", "Dairy"};

}  // namespace

int main(int argc, char** argv) {
    // An output path that looks like an option ("--help") is a request for help, not a file.
    if (argc < 2 || argv[1][0] == '-') {
        std::cerr << "usage: storvane-gen-c300 OUT.sqlite [--products N] [--seed N]\n";
        return 2;
    }
    // The count and the seed can both be overridden. An option given last without a value is
    // ignored, because the loop stops one argument early.
    long products = 300000;
    std::uint64_t seed = 300;
    for (int i = 2; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--products") == 0) products = std::atol(argv[i + 1]);
        if (std::strcmp(argv[i], "--seed") == 0) seed = std::strtoull(argv[i + 1], nullptr, 10);
    }

    sv::Ports ports = sv::defaultPorts();
    ports.log = std::make_shared<sv::MemoryLog>();
    sv::Core core(ports);
    core.setInitialPins({"bench-owner", "bench-admin", "bench-cashier"});
    sv::createDatabase(core, false);
    sv::SplitMixRandom rnd(seed);
    sqlite3* db = core.db().handle();

    // One transaction around the whole loop; without it SQLite would commit after every single
    // row.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO products (barcode, barcode_format, name, short_name, category, "
        "purchase_price, mrp, selling_price, stock_quantity, reorder_point, gst_rate, "
        "brand) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        -1, &ins, nullptr);
    for (long i = 1; i <= products; ++i) {
        const char* brand = kBrands[rnd.below(std::size(kBrands))];
        const char* item = kItems[rnd.below(std::size(kItems))];
        const char* size = kSizes[rnd.below(std::size(kSizes))];
        const std::string name =
            std::string(brand) + " " + item + " " + size + " #" + std::to_string(i);
        // Up to four characters of the item, then the row number: "Toor Dal" in row 12 gives
        // "Toor-12", and "Tea" stays "Tea-12".
        const std::string shortName = std::string(item).substr(0, 4) + "-" + std::to_string(i);
        // Two in three carry a maker's EAN-13 (unique by construction); the rest the shop's
        // own in-store code.
        const bool own = rnd.below(3) == 0;
        char body[32];
        // Twelve digits, still without the check digit: row 1 gives 1000007 and so "890001000007".
        // The step of 7 per row keeps the bodies distinct, and the zero padding keeps their length
        // fixed.
        std::snprintf(body, sizeof body, "89%010ld", 1000000L + i * 7L);
        const std::string barcode =
            own ? sv::inventory::makeInternalBarcode(i)
                : std::string(body) +
                      static_cast<char>('0' + sv::inventory::computeCheckDigit(body, 12, 1));
        // From 10.00 to 5009.99 in steps of 0.01. The cost and the MRP below are plain multiples
        // and are not rounded, so a price of 10.01 has a cost of about 7.007.
        const double price = 10 + static_cast<double>(rnd.below(500000)) / 100.0;
        sqlite3_bind_text(ins, 1, barcode.c_str(), -1, SQLITE_TRANSIENT);
        // The format may come from a temporary string that dies at the end of this statement, so
        // SQLITE_TRANSIENT is needed to make SQLite copy it. The table entries bound with
        // SQLITE_STATIC last as long as the program.
        sqlite3_bind_text(ins, 2, own ? sv::inventory::internalBarcodeFormat(i).c_str() : "EAN-13",
                          -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 3, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 4, shortName.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(ins, 5, kCategories[rnd.below(std::size(kCategories))], -1,
                          SQLITE_STATIC);
        sqlite3_bind_double(ins, 6, price * 0.7);
        sqlite3_bind_double(ins, 7, price * 1.1);
        sqlite3_bind_double(ins, 8, price);
        // Runs from -5 to 294, so some products have negative stock. The cast comes before the
        // subtraction to keep it signed.
        sqlite3_bind_int64(ins, 9, static_cast<sqlite3_int64>(rnd.below(300)) - 5);
        sqlite3_bind_int64(ins, 10, 5 + static_cast<sqlite3_int64>(rnd.below(15)));
        // One of 0, 6, 12, 18 or 24.
        sqlite3_bind_double(ins, 11, static_cast<double>(rnd.below(5)) * 6);
        sqlite3_bind_text(ins, 12, brand, -1, SQLITE_STATIC);
        if (sqlite3_step(ins) != SQLITE_DONE) {
            std::cerr << "storvane-gen-c300: " << sqlite3_errmsg(db) << '\n';
            return 1;
        }
        // A statement must be reset before it can be bound again. The old bindings survive the
        // reset, which does no harm as all twelve are replaced on the next round.
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::cerr << "storvane-gen-c300: " << sqlite3_errmsg(db) << '\n';
        return 1;
    }
    const sv::Bytes image = core.db().exportImage();
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    // A path that could not be opened shows up here too, since writing to an unopened stream
    // leaves it in a failed state.
    if (!out) {
        std::cerr << "storvane-gen-c300: cannot write " << argv[1] << '\n';
        return 1;
    }
    std::cout << "C300 written to " << argv[1] << ": " << image.size() << " bytes, " << products
              << " products\n";
    return 0;
}
