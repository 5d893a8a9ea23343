// Barcode rules of the catalogue: format detection, GS1 check digits, random codes for new
// products and the in-store codes made from a product's row id. Pure functions, no database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "ports/ports.h"

namespace sv::inventory {

struct BarcodeDetection {
    bool valid = false;
    std::optional<std::string> format;  // "EAN-13", "EAN-8", "UPC-A", "CODE128", "CODE39"
    std::string value;                  // the text without surrounding blanks
};

BarcodeDetection detectBarcodeFormat(const std::string& text);

// True when the digits, weighted from the left starting at `firstWeight` (1 or 3) and then
// alternating 3 and 1, sum to a multiple of 10. Any non-digit makes it false.
bool hasValidCheckDigit(const std::string& code, int firstWeight);

// The check digit of the first n characters of `digits` (padded with "0" up to n).
// Fails on a non-digit or a first weight other than 1 or 3.
int computeCheckDigit(const std::string& digits, std::size_t n, int firstWeight);

// A new random code: GS1 digits with their check digit for "EAN-13", "EAN-8" and "UPC-A";
// for every other name "SKU" + the time in milliseconds in upper-case base 36 + 3 digits.
std::string generateBarcode(const std::string& format, RandomPort& random, std::int64_t nowMs);

// The in-store code of a product id: "20" + the id in 5 digits + an EAN-8 check digit for ids
// below 100,000; from 100,000 on, where 5 digits no longer hold the id, the EAN-13 in-store
// form "20" + the id in 10 digits + check digit. Fails for negative ids and ids of 11 digits.
std::string makeInternalBarcode(std::int64_t productId);
// The format name of the code makeInternalBarcode gives for that id.
std::string internalBarcodeFormat(std::int64_t productId);
// The EAN-13 in-store form for any id; the fall-back when the EAN-8 form is already taken.
std::string makeInternalEan13(std::int64_t productId);

}  // namespace sv::inventory
