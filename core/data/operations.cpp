#include "api/operations.h"

#include "data/audit.h"
#include "data/schema.h"
#include "data/settings.h"

namespace sv {

void registerDataOperations(Registry& r) {
    r.add("getSettings", [](Core& s, const json&) { return getSettings(s); });
    r.add("setSetting", [](Core& s, const json& a) {
        return json(setSetting(s, argString(a, 0), argString(a, 1)));
    });
    r.add("seedExpenseCategories", [](Core& s, const json&) {
        seedExpenseCategories(s);
        return json(nullptr);
    });
    r.add("writeAudit", [](Core& s, const json& a) {
        writeAudit(s, arg(a, 0), argString(a, 1), argStringOr(a, 2, ""));
        return json(nullptr);
    });
}

}  // namespace sv
