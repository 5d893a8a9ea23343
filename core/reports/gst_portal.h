// The GSTR-1 file for the GST portal's upload: B2C small supplies by place of supply and rate,
// the HSN summary of B2C supplies, and the documents issued. A month the portal would reject
// (a bad GSTIN, a product without HSN code, an unknown customer state) is refused with a message
// that says what to mend; no file is made.
#pragma once

#include <cstdint>
#include <string>

#include "common/core.h"

namespace sv::reports {

// The offline tool's schema version the file follows.
inline constexpr const char* kGstr1PortalVersion = "GST3.2.4";

// The portal's unit-quantity code for a product's unit of measure ("OTH" for any other unit).
std::string portalUnitCode(const std::string& uom);

json buildGstr1PortalJson(Core& core, std::int64_t month, std::int64_t year,
                          const std::string& gstin);

}  // namespace sv::reports
