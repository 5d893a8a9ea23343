#include "api/operations.h"

#include <cmath>

#include "data/audit.h"
#include "data/backup_pictures.h"
#include "data/demo_store.h"
#include "data/schema.h"
#include "data/settings.h"
#include "data/wipe.h"

namespace sv {

void registerDataOperations(Registry& r) {
    r.add("getSettings", [](Core& s, const json&) { return getSettings(s); });
    r.add("setSetting", [](Core& s, const json& a) {
        // [key, value, actingUser?]: who changed it, for the audit row.
        return json(setSetting(s, argString(a, 0), argString(a, 1),
                               hasArg(a, 2) ? arg(a, 2) : json("SYSTEM")));
    });
    r.add("seedExpenseCategories", [](Core& s, const json&) {
        seedExpenseCategories(s);
        return json(nullptr);
    });
    // [withAuditTrail?]: true only for the factory reset, which empties the audit trail too.
    r.add("wipeBusinessData", [](Core& s, const json& a) {
        const bool withAuditTrail = hasArg(a, 0) && arg(a, 0).is_boolean() && arg(a, 0).get<bool>();
        if (hasArg(a, 0) && !arg(a, 0).is_boolean())
            throw Error("Whether the audit trail goes too must be true or false");
        wipeBusinessData(s, withAuditTrail);
        return json(nullptr);
    });
    // [{seed?}]: a whole number from 0 to 2^53 repeats a store; without one the clock picks.
    r.add("generateDemoStore", [](Core& s, const json& a) {
        std::uint64_t seed = static_cast<std::uint64_t>(s.ports().clock->nowUtcSeconds());
        if (hasArg(a, 0)) {
            const Fields options(a, 0, "demo store options", {"seed"});
            if (options.has("seed")) {
                const double n = options.number("seed");
                if (!(n >= 0 && n <= 9007199254740992.0) || std::floor(n) != n)
                    throw Error("The seed must be a whole number from 0 to 9007199254740992");
                seed = static_cast<std::uint64_t>(n);
            }
        }
        return generateDemoStore(s, seed);
    });
    // [[{key, jpeg (hexadecimal)}, ...]]: an empty list drops them.
    r.add("setBackupPictures", [](Core& s, const json& a) {
        setBackupPictures(s, arg(a, 0));
        return json(nullptr);
    });
    r.add("getBackupPictures", [](Core& s, const json&) { return getBackupPictures(s); });
    r.add("writeAudit", [](Core& s, const json& a) {
        writeAudit(s, arg(a, 0), argString(a, 1), argStringOr(a, 2, ""));
        return json(nullptr);
    });
}

}  // namespace sv
