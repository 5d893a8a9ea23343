/*
 * Moves a backup's pictures in and out of one table, as hexadecimal text outside and as bytes
 * inside. setBackupPictures checks the whole list while it builds the steps and then runs them in
 * one transaction, so a bad picture is refused before anything is written. getBackupPictures reads
 * them back in key order.
 */
#include "data/backup_pictures.h"

#include <string>
#include <vector>

namespace sv {
namespace {

// Whole bytes are required: "ffd8" passes, "ffd" and empty text fail. unhex gives NULL for text it
// cannot read, which the NOT NULL column would refuse without naming the picture.
bool isHexText(const std::string& text) {
    if (text.empty() || text.size() % 2 != 0) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

bool tableExists(Database& db) {
    return !db.queryOne("SELECT 1 AS found FROM sqlite_master WHERE type = 'table' AND name = ?",
                        json::array({kBackupPicturesTable}))
                .is_null();
}

}  // namespace

void setBackupPictures(Core& core, const json& pictures) {
    if (!pictures.is_array()) throw Error("The pictures must be a list");
    std::vector<Step> steps;
    if (pictures.empty()) {
        // With no table there is nothing to drop, and returning here avoids a needless save.
        if (!tableExists(core.db())) return;
        steps.push_back({"DROP TABLE product_images_backup"});
        core.db().runTransaction(steps);
        return;
    }
    steps.push_back(
        {"CREATE TABLE IF NOT EXISTS product_images_backup (key TEXT PRIMARY KEY, jpeg BLOB NOT "
         "NULL)"});
    steps.push_back({"DELETE FROM product_images_backup"});
    for (const json& picture : pictures) {
        const json key = picture.is_object() ? picture.value("key", json()) : json();
        const json jpeg = picture.is_object() ? picture.value("jpeg", json()) : json();
        if (!key.is_string() || key.get<std::string>().empty())
            throw Error("Each picture needs its key");
        if (!jpeg.is_string() || !isHexText(jpeg.get<std::string>()))
            throw Error("The picture " + key.get<std::string>() + " is not in hexadecimal");
        // A key twice keeps the later picture, as the picture store itself would.
        steps.push_back(
            {"INSERT OR REPLACE INTO product_images_backup (key, jpeg) VALUES (?, "
             "unhex(?))",
             json::array({key, jpeg})});
    }
    core.db().runTransaction(steps);
}

json getBackupPictures(Core& core) {
    // Querying a missing table would throw, while its absence just means there are no pictures.
    if (!tableExists(core.db())) return json::array();
    json rows = core.db().query(
        "SELECT key, lower(hex(jpeg)) AS jpeg FROM product_images_backup ORDER BY key");
    return rows.is_array() ? rows : json::array();
}

}  // namespace sv
