/*
 * Registers the commands that copy the database out and read a file in for restoring. Each one
 * obtains the DbFile through checkedDatabase, so none can use it before the check is done. Two of
 * them then leave the path to showFileChooser and do their work in its callback, while
 * db_backup_keep builds a path in the configuration folder. Restoring goes no further here than
 * handing the file's bytes to holdCandidate.
 */
#include "backup_service.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "db_file.h"
#include "dialog_service.h"
#include "file_service.h"

namespace fs = std::filesystem;

namespace sv::host {
namespace {

// Larger than any shop's database by far; a file this big is not a backup of one.
constexpr std::uintmax_t kLargestRestore = std::uintmax_t{1} << 30;

// Throws instead of waiting; CommandRouter::dispatch turns the exception into the call's error
// text.
DbFile& checkedDatabase(AppContext& context) {
    if (!context.databaseChecked)
        throw CommandError("The database is still being checked; please try again in a moment.");
    return *context.database;
}

// Status 404 from DbFile means there is no database file yet, which gets a message of its own;
// other failures keep their detail.
void copyOrExplain(DbFile& db, const fs::path& target) {
    try {
        db.backupTo(target);
    } catch (const DbFileError& e) {
        throw CommandError(e.status == 404
                               ? "There is no database file to back up yet."
                               : std::string("The backup could not be written: ") + e.what());
    }
}

}  // namespace

// The handlers keep parent and a reference to context, so both must outlive the router.
void registerBackupCommands(CommandRouter& router, GtkWindow* parent, AppContext& context) {
    router.add("db_backup_save", [parent, &context](const json& args, Respond respond) {
        DbFile& db = checkedDatabase(context);
        json dialog = {{"title", optionalString(args, "title", "Back Up Database")},
                       {"defaultName", optionalString(args, "defaultName")},
                       {"filters", json::array({{{"name", "SQLite database"},
                                                 {"extensions", json::array({"sqlite"})}}})}};
        showFileChooser(parent, true, dialog, respond, [&db](const std::string& path) -> json {
            copyOrExplain(db, path);
            return path;
        });
    });
    router.add("db_backup_keep", [&context](const json& args, Respond respond) {
        const std::string& name = requireString(args, "name");
        // Checked before the name is joined to the folder, so the page cannot choose an arbitrary
        // file there.
        if (!isKeptBackupName(name))
            throw std::invalid_argument("Argument name is not a backup file name");
        DbFile& db = checkedDatabase(context);
        fs::create_directories(context.dirs.config);
        // The path may carry a different name from the one asked for, so the answer is taken from
        // target and not from name.
        const fs::path target = freeBackupPath(context.dirs.config, name);
        copyOrExplain(db, target);
        respond(CommandResult::success(target.filename().string()));
    });
    router.add("db_restore_choose", [parent, &context](const json& args, Respond respond) {
        DbFile& db = checkedDatabase(context);
        json dialog = {
            {"title", optionalString(args, "title", "Restore from Backup")},
            {"filters",
             json::array(
                 {{{"name", "SQLite database"}, {"extensions", json::array({"sqlite", "db"})}},
                  {{"name", "All files"}, {"extensions", json::array({"*"})}}})}};
        showFileChooser(parent, false, dialog, respond, [&db](const std::string& path) -> json {
            std::error_code ec;
            const auto status = fs::status(path, ec);
            // Leaves out directories and devices, which have no meaningful size to test below.
            if (ec || !fs::is_regular_file(status)) throw CommandError("That is not a file.");
            const auto size = fs::file_size(path, ec);
            if (ec) throw CommandError("The file could not be read: " + ec.message());
            // Tested before reading, so an oversized file is never loaded into memory; exactly 1
            // GiB still passes.
            if (size > kLargestRestore)
                throw CommandError("This file is too large to be a backup.");
            // Comes before the return, so the page hears of a candidate only once it has been
            // handed over.
            db.holdCandidate(readWholeFile(path));
            return {{"name", fs::path(path).filename().string()}, {"size", size}};
        });
    });
}

}  // namespace sv::host
