#include "data/open.h"

#include "data/migrations.h"
#include "data/schema.h"

namespace sv {
namespace {

void setForeignKeys(Database& db, bool on) {
    db.execScript(on ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
}

// The connection is dropped with the failure, so nothing half-opened stays behind.
template <typename F>
void orClose(Session& session, F&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        session.db().close();
        session.takeSaveRequest();
        throw Error(e.what());
    }
}

}  // namespace

void openStoredDatabase(Session& session, const Bytes& image) {
    openStoredDatabase(session, image.data(), image.size());
}

void openStoredDatabase(Session& session, const std::uint8_t* image, std::size_t size) {
    Database& db = session.db();
    db.openImage(image, size);
    orClose(session, [&] {
        // An unreadable image fails here, at the schema script's first statement.
        setForeignKeys(db, true);
        applySchema(session);
        // Mended: an image of a release before users.role / users.needs_pin_reset would fail the
        // seed and be thrown away; the two column steps of the list run first instead.
        addSeedColumnsToUsers(session);
        seedDefaultUsers(session);
    });
    orClose(session, [&] {
        runMigrationList(session);  // every step guards itself
        createLookupIndexes(session);
        setForeignKeys(db, false);
    });
    session.requestSave();
}

void createDatabase(Session& session, bool withDemoProducts) {
    Database& db = session.db();
    db.openEmpty();
    orClose(session, [&] {
        setForeignKeys(db, true);
        applySchema(session);
        seedDefaultUsers(session);
        if (withDemoProducts) insertDemoProducts(session);
        runLastMigrations(session);
        createLookupIndexes(session);
        setForeignKeys(db, false);
    });
    session.requestSave();
}

}  // namespace sv
