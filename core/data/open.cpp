#include "data/open.h"

#include "data/audit.h"
#include "data/last_sales.h"
#include "data/migrations.h"
#include "data/schema.h"

namespace sv {
namespace {

void setForeignKeys(Database& db, bool on) {
    db.execScript(on ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

// The connection is dropped with the failure, so nothing half-opened stays behind.
template <typename F>
void orClose(Core& core, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        core.db().close();
        core.takeSaveRequest();
        throw Error(e.what());
    }
}

}  // namespace

void openStoredDatabase(Core& core, Bytes image) {
    core.db().openImage(std::move(image));
    upgradeOpenedDatabase(core);
}

void upgradeOpenedDatabase(Core& core) {
    Database& db = core.db();
    orClose(core, [&] {
        // An unreadable image fails here, at the schema script's first statement.
        setForeignKeys(db, true);
        applySchema(core);
        // Mended: an image of a release before users.role / users.needs_pin_reset would fail the
        // seed and be thrown away; the two column steps of the list run first instead.
        addSeedColumnsToUsers(core);
        seedDefaultUsers(core);
    });
    orClose(core, [&] {
        runMigrationList(core);  // every step guards itself
        createLookupIndexes(core);
        keepLastSales(core);
        keepAuditAppendOnly(core);
        setForeignKeys(db, false);
    });
    core.requestSave();
}

void createDatabase(Core& core, bool withDemoProducts) {
    Database& db = core.db();
    db.openEmpty();
    orClose(core, [&] {
        setForeignKeys(db, true);
        applySchema(core);
        seedDefaultUsers(core);
        if (withDemoProducts) insertDemoProducts(core);
        runLastMigrations(core);
        createLookupIndexes(core);
        keepLastSales(core);
        keepAuditAppendOnly(core);
        setForeignKeys(db, false);
    });
    core.requestSave();
}

}  // namespace sv
