// The supplierService: the shop's suppliers. They are deactivated, never deleted, so their old
// orders keep their name.
#pragma once

#include <cstdint>

#include "common/core.h"

namespace sv::inventory {

// Active suppliers by name; each row's `gstin` is the stored gstin, else the older gst_number,
// else empty text.
json getActiveSuppliers(Core& core);

// Inserts name and phone (both required, not blank), contact_person, email, address and gstin
// (empty when absent) and is_active (0 only when the record says 0). A phone that any supplier
// already has, a removed one too, is refused naming that supplier.
void addSupplier(Core& core, const json& record);

// Writes only name, contact_person, phone, email, address, gstin and is_active, in the record's
// order; other keys are ignored, and nothing is written when none is present.
void updateSupplier(Core& core, std::int64_t id, const json& record);

void deactivateSupplier(Core& core, std::int64_t id);

}  // namespace sv::inventory
