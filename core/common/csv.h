// CSV text for exported sheets. Every cell goes through one of the writers below, so a text that
// a spreadsheet would run as a formula is never written bare, and a number is never written as
// text (or as 1062.1800000000001).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sv {

// One written cell; made only by the writers below.
class CsvCell {
  public:
    const std::string& text() const { return text_; }

  private:
    explicit CsvCell(std::string text) : text_(std::move(text)) {}
    std::string text_;
    friend CsvCell csvText(const std::string&, bool);
    friend CsvCell csvNumber(double);
    friend CsvCell csvAmount(double);
};

// A text cell. One that begins with =, +, -, @, a tab or a carriage return gets a leading
// apostrophe, so a spreadsheet shows it instead of running it ("=HYPERLINK(…)", "-2+3"). The cell
// is wrapped in double quotes, inner quotes doubled, when it holds a comma, a quote, a line break
// or blanks at either end, or always when `alwaysQuoted`.
CsvCell csvText(const std::string& text, bool alwaysQuoted = false);
// A plain number (a quantity, a rate): at most six decimals, trailing zeros dropped, so float
// dust never shows; a negative number stays a number. Not a number: an empty cell.
CsvCell csvNumber(double value);
// Rupees to the paisa, half away from zero, always two decimals: -12.5 gives "-12.50".
CsvCell csvAmount(double rupees);

// The cells joined by commas (no line end).
std::string csvRow(const std::vector<CsvCell>& cells);

}  // namespace sv
