// Text rules shared by every service: blanks as the interface's String.prototype.trim sees them
// (no-break and ideographic spaces included), so a value typed with them around still matches.
#pragma once

#include <cstdint>
#include <string>

namespace sv {

bool isBlankCodePoint(std::uint32_t cp);

// The code point starting at byte `i` and its length in bytes; a stray byte counts as itself.
std::uint32_t codePointAt(const std::string& s, std::size_t i, std::size_t& length);

// Blanks at both ends removed.
std::string trim(const std::string& s);

// Every blank removed.
std::string removeBlanks(const std::string& s);

// ASCII letters upper-cased; other characters as they are.
std::string upperAscii(std::string s);

// Appends the bytes with ASCII letters lower-cased, as SQLite's LIKE folds case.
void appendLowerAscii(std::string& out, const unsigned char* text, std::size_t length);

}  // namespace sv
