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
        registerExpenseOperations(r);
        registerReportOperations(r);
        // Lets the interface's tests compare its table of operations with this registry.
        r.add("listOperations", [](Core&, const json&) { return json(operations().names()); });
        return r;
    }();
    return registry;
}

}  // namespace sv
