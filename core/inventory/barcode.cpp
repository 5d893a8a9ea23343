/*
 * Checks, recognises and makes barcodes. Check digits use weights that alternate between 1 and 3
 * from the left, and the first weight is chosen per length so that the check digit itself weighs
 * 1. Generated and in-store GS1 codes get their last digit from computeCheckDigit, so
 * detectBarcodeFormat recognises them again. Randomness and time are passed in.
 */
#include "inventory/barcode.h"

#include <cstdio>

#include "data/database.h"
#include "data/text.h"

namespace sv::inventory {
namespace {

constexpr std::int64_t kFiveDigitIds = 100000;
constexpr std::int64_t kTenDigitIds = 10000000000LL;

// True for an empty string too, which is why detectBarcodeFormat returns early on empty text.
bool isDigits(const std::string& s) {
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

bool isCode39Char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
           c == '-' || c == '.' || c == '$' || c == '/' || c == '+' || c == '%';
}

bool isCode39Text(const std::string& s) {
    for (char c : s)
        if (!isCode39Char(c)) return false;
    return true;
}

void requireWeight(int firstWeight) {
    if (firstWeight != 1 && firstWeight != 3) throw Error("First weight must be 1 or 3");
}

std::string randomDigits(RandomPort& random, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += static_cast<char>('0' + random.below(10));
    return out;
}

std::string base36(std::int64_t value) {
    // The loop below would give an empty string for 0.
    if (value <= 0) return "0";
    static const char* digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string out;
    for (auto v = static_cast<std::uint64_t>(value); v > 0; v /= 36)
        out.insert(out.begin(), digits[v % 36]);
    return out;
}

// The width is a minimum: 123456 at width 5 keeps six digits. Callers therefore check the id's
// range first, or the code would grow too long.
std::string padded(std::int64_t id, int width) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%0*lld", width, static_cast<long long>(id));
    return buf;
}

void requireId(std::int64_t productId) {
    if (productId < 0 || productId >= kTenDigitIds)
        throw Error("No in-store code for product id " + std::to_string(productId));
}

}  // namespace

bool hasValidCheckDigit(const std::string& code, int firstWeight) {
    requireWeight(firstWeight);
    if (!isDigits(code)) return false;
    int sum = 0;
    int weight = firstWeight;
    for (char c : code) {
        sum += (c - '0') * weight;
        // Switches 3 to 1 and 1 to 3.
        weight = 4 - weight;
    }
    return sum % 10 == 0;
}

int computeCheckDigit(const std::string& digits, std::size_t n, int firstWeight) {
    requireWeight(firstWeight);
    std::string text = digits;
    // Short input is filled with zeros on the right, and longer input is cut to n.
    if (text.size() < n) text.append(n - text.size(), '0');
    text.resize(n);
    if (!isDigits(text)) throw Error("Check digits are computed over digits only");
    int sum = 0;
    int weight = firstWeight;
    for (char c : text) {
        sum += (c - '0') * weight;
        weight = 4 - weight;
    }
    // The outer remainder turns 10 into 0 when the sum is already a multiple of 10.
    return (10 - sum % 10) % 10;
}

BarcodeDetection detectBarcodeFormat(const std::string& text) {
    BarcodeDetection out;
    out.value = trim(text);
    const std::string& v = out.value;
    const auto accept = [&out](const char* format) {
        out.valid = true;
        out.format = format;
        return out;
    };
    if (v.empty()) return out;
    // Digits with a wrong length or check digit are not rejected here: they fall through, so a
    // mistyped EAN-13 is accepted as CODE128.
    if (isDigits(v)) {
        if (v.size() == 13 && hasValidCheckDigit(v, 1)) return accept("EAN-13");
        if (v.size() == 8 && hasValidCheckDigit(v, 3)) return accept("EAN-8");
        if (v.size() == 12 && hasValidCheckDigit(v, 3)) return accept("UPC-A");
    }
    if (!isCode39Text(v)) return out;
    // Over 48 characters the result stays invalid, though `value` still holds the trimmed text.
    if (v.size() >= 2 && v.size() <= 48) return accept("CODE128");
    if (v.size() == 1) return accept("CODE39");
    return out;
}

std::string generateBarcode(const std::string& format, RandomPort& random, std::int64_t nowMs) {
    const auto withCheck = [&random](int count, int weight) {
        // The body is one digit short of the format's length: 12, 7 or 11, plus the check digit.
        const std::string body = randomDigits(random, count);
        return body + static_cast<char>(
                          '0' + computeCheckDigit(body, static_cast<std::size_t>(count), weight));
    };
    if (format == "EAN-13") return withCheck(12, 1);
    if (format == "EAN-8") return withCheck(7, 3);
    if (format == "UPC-A") return withCheck(11, 3);
    return "SKU" + base36(nowMs) + randomDigits(random, 3);
}

std::string makeInternalBarcode(std::int64_t productId) {
    requireId(productId);
    if (productId >= kFiveDigitIds) return makeInternalEan13(productId);
    // Id 42 gives the body "2000042"; its weighted sum is 6 + 4 + 6 = 16, so the check digit is 4
    // and the code "20000424".
    const std::string body = "20" + padded(productId, 5);
    return body + static_cast<char>('0' + computeCheckDigit(body, 7, 3));
}

// Must use the same threshold as makeInternalBarcode, or labels would name the wrong format.
std::string internalBarcodeFormat(std::int64_t productId) {
    return productId >= kFiveDigitIds ? "EAN-13" : "EAN-8";
}

std::string makeInternalEan13(std::int64_t productId) {
    requireId(productId);
    // Id 42 gives "200000000042", sum 2 + 4 + 6 = 12, check digit 8.
    const std::string body = "20" + padded(productId, 10);
    return body + static_cast<char>('0' + computeCheckDigit(body, 12, 1));
}

}  // namespace sv::inventory
