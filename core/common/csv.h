// CSV text for exported sheets: one quoting rule for every field.
#pragma once

#include <string>
#include <vector>

namespace sv {

// The field as it stands, or wrapped in double quotes with inner quotes doubled when it holds a
// comma, a quote, a line break or leading or trailing blanks.
std::string csvField(const std::string& text);
// Fields quoted as needed and joined by commas.
std::string csvLine(const std::vector<std::string>& fields);

}  // namespace sv
