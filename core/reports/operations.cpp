// The GST filing operations, with the arguments of the typed wrappers in ui/src/reports.
#include "api/operations.h"

#include "reports/anomaly_audit.h"
#include "reports/audit_log.h"
#include "reports/dead_stock.h"
#include "reports/gst_portal.h"
#include "reports/gst_returns.h"
#include "reports/gstin.h"

namespace sv {

// Arguments arrive as one JSON array and are read by position, so a change of order here must be
// made in the callers too. Handlers whose report function returns plain text wrap it in json to
// give the registry a JSON value.
void registerReportOperations(Registry& r) {
    using namespace reports;
    // [viewerId, {kind?, from?, to?, search?, beforeId?, limit?}]: a page of the audit trail.
    r.add("getAuditLog", [](Core& s, const json& a) {
        const std::int64_t viewer = argInt(a, 0);
        AuditLogFilter f;
        // Without a second argument the filter keeps the defaults of AuditLogFilter.
        if (hasArg(a, 1)) {
            // These are the six keys read below; a new filter field has to be added in both
            // places.
            const Fields q(a, 1, "audit log filter",
                           {"kind", "from", "to", "search", "beforeId", "limit"});
            // Fields that are absent leave their default untouched, except search, which becomes
            // an empty string.
            if (q.has("kind")) f.kind = q.text("kind");
            if (q.has("from")) f.from = q.text("from");
            if (q.has("to")) f.to = q.text("to");
            f.search = q.text("search", "");
            if (q.has("beforeId")) f.beforeId = q.integer("beforeId");
            if (q.has("limit")) f.limit = q.integer("limit");
        }
        return getAuditLog(s, viewer, f);
    });
    // Why the shop's GSTIN would not pass the portal, or null: the settings screen checks with it.
    r.add("checkGstin", [](Core&, const json& a) {
        const auto problem = gstinProblem(argString(a, 0));
        // Both branches are made json because the conditional operator needs a common type for
        // text and null.
        return problem ? json(*problem) : json(nullptr);
    });
    // Month comes before year here and in the other monthly operations, as in [4, 2024] for April
    // 2024.
    r.add("getGstr3bSummary",
          [](Core& s, const json& a) { return getGstr3bSummary(s, argInt(a, 0), argInt(a, 1)); });
    r.add("getHsnSummary", [](Core& s, const json& a) {
        return getHsnSummary(s, argString(a, 0), argString(a, 1));
    });
    r.add("getHsnRateSummary", [](Core& s, const json& a) {
        return getHsnRateSummary(s, argString(a, 0), argString(a, 1));
    });
    r.add("buildGstr1Json", [](Core& s, const json& a) {
        // An omitted place of supply becomes "29", the code gstin.cpp lists for Karnataka.
        return buildGstr1Json(s, argInt(a, 0), argInt(a, 1), argString(a, 2),
                              argOptionalString(a, 3).value_or("29"));
    });
    r.add("buildGstr1Csv", [](Core& s, const json& a) {
        return json(buildGstr1Csv(s, argInt(a, 0), argInt(a, 1)));
    });
    r.add("buildHsnCsv", [](Core& s, const json& a) {
        return json(buildHsnCsv(s, argString(a, 0), argString(a, 1)));
    });
    r.add("getGSTSummaryForPeriod", [](Core& s, const json& a) {
        return getGSTSummaryForPeriod(s, argString(a, 0), argString(a, 1));
    });
    r.add("getGstr1Bills", [](Core& s, const json& a) {
        return getGstr1Bills(s, argString(a, 0), argString(a, 1));
    });
    r.add("buildGstr1PortalJson", [](Core& s, const json& a) {
        // Takes the GSTIN as third argument like buildGstr1Json, but no place of supply.
        return buildGstr1PortalJson(s, argInt(a, 0), argInt(a, 1), argString(a, 2));
    });
    r.add("runAnomalyAudit", [](Core& s, const json& a) {
        return runAnomalyAudit(s, argString(a, 0), argString(a, 1));
    });
    r.add("buildAuditCsv", [](Core&, const json& a) {
        // The content comes from the caller, not from the database. The size is tested first
        // because indexing a const JSON array past its end is undefined; with no argument an empty
        // object is passed.
        return json(buildAuditCsv(a.size() > 0 ? a[0] : json::object()));
    });
    r.add("getDeadStock", [](Core& s, const json& a) {
        // An omitted or absent argument becomes 30 before getDeadStock is called.
        return getDeadStock(s, argOptionalInt(a, 0).value_or(30));
    });
}

}  // namespace sv
