#include "api/operations.h"

namespace sv {

const Registry& operations() {
    static const Registry registry = [] {
        Registry r;
        registerDataOperations(r);
        registerAccessOperations(r);
        registerInventoryOperations(r);
        registerCustomerOperations(r);
        registerSalesOperations(r);
        registerStaffOperations(r);
        return r;
    }();
    return registry;
}

}  // namespace sv
