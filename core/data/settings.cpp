#include "data/settings.h"

#include "data/text.h"

namespace sv {
namespace {

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

json getSettings(Session& session) {
    return session.db().query("SELECT key, value FROM settings");
}

std::string normaliseStoreName(const std::string& value) {
    const std::string trimmed = trim(value);
    const bool prefixed = trimmed.size() >= 4 && upper(trimmed[0]) == 'Z' &&
                          upper(trimmed[1]) == 'N' && upper(trimmed[2]) == 'T' && trimmed[3] == ' ';
    return prefixed ? trimmed : trim("ZNT " + trimmed);
}

std::string setSetting(Session& session, const std::string& key, const std::string& value) {
    const std::string stored = key == "store_name" ? normaliseStoreName(value) : value;
    session.db().execute(
        "INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, CURRENT_TIMESTAMP)",
        json::array({key, stored}));
    return stored;
}

}  // namespace sv
