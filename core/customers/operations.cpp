#include "api/operations.h"

namespace sv {

void registerCustomerOperations(Registry&) {}

}  // namespace sv
