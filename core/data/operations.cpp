#include "api/operations.h"

namespace sv {

void registerDataOperations(Registry&) {}

}  // namespace sv
