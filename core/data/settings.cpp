#include "data/settings.h"

#include "data/text.h"

namespace sv {

json getSettings(Core& core) {
    return core.db().query("SELECT key, value FROM settings");
}

std::string normaliseStoreName(const std::string& value) {
    const std::string trimmed = trim(value);
    const bool prefixed =
        trimmed.size() >= 4 && upperAscii(trimmed.substr(0, 3)) == "ZNT" && trimmed[3] == ' ';
    return prefixed ? trimmed : trim("ZNT " + trimmed);
}

std::string setSetting(Core& core, const std::string& key, const std::string& value) {
    const std::string stored = key == "store_name" ? normaliseStoreName(value) : value;
    core.db().execute(
        "INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, CURRENT_TIMESTAMP)",
        json::array({key, stored}));
    return stored;
}

}  // namespace sv
