#include "api/operations.h"

namespace sv {

void registerInventoryOperations(Registry&) {}

}  // namespace sv
