// GST identities: the states and union territories with their GST state codes, and the GSTIN's
// shape and check character.
#pragma once

#include <optional>
#include <string>

namespace sv::reports {

// The two-digit GST state code of a state or union territory named as a person types it
// ("Karnataka", "tamil nadu", "Jammu & Kashmir"); none for a name that is no state.
std::optional<std::string> stateCode(const std::string& stateName);
bool isStateCode(const std::string& code);

// The check character (15th) of the first 14 characters of a GSTIN, by the published method:
// characters 0-9A-Z valued 0 to 35, weights 1 and 2 in turn from the left, each product's
// quotient and remainder by 36 added up, and the character valued (36 - sum mod 36) mod 36.
char gstinCheckCharacter(const std::string& first14);

// Why a GSTIN cannot be filed under (its length, its pattern, its state code or its check
// character), or none when it is sound.
std::optional<std::string> gstinProblem(const std::string& gstin);

}  // namespace sv::reports
