// The salesmanService's operations, with the argument order of the typed wrappers in ui/src/staff.
#include "api/operations.h"

#include "staff/salesman_service.h"

namespace sv {

// Handlers read their arguments by position; the three writes answer JSON null because the service
// functions they call return nothing.
void registerStaffOperations(Registry& r) {
    r.add("getActiveSalesmen", [](Core& s, const json&) { return staff::getActiveSalesmen(s); });
    r.add("addSalesman", [](Core& s, const json& a) {
        staff::addSalesman(s, arg(a, 0));
        return json(nullptr);
    });
    r.add("updateSalesman", [](Core& s, const json& a) {
        // The id comes first and the record second; swapping them would break callers, which pass
        // arguments by position.
        staff::updateSalesman(s, argInt(a, 0), arg(a, 1));
        return json(nullptr);
    });
    r.add("deactivateSalesman", [](Core& s, const json& a) {
        staff::deactivateSalesman(s, argInt(a, 0));
        return json(nullptr);
    });
    r.add("getSalesmenTodayStats",
          [](Core& s, const json&) { return staff::getSalesmenTodayStats(s); });
}

}  // namespace sv
