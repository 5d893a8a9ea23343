/*
 * Reads and writes the rows of `settings`, and decides what a change leaves in the audit trail.
 * setSetting normalises a store name, reads the old value, then runs the write and, if the value
 * differs, its audit row in one transaction. Values in that row are either masked, when the key
 * looks secret, or shortened to one line.
 */
#include "data/settings.h"

#include "data/audit.h"
#include "data/text.h"

namespace sv {

json getSettings(Core& core) {
    return core.db().query("SELECT key, value FROM settings");
}

std::string normaliseStoreName(const std::string& value) {
    const std::string trimmed = trim(value);
    // "znt Shop" is kept as typed, while "Shop" becomes "ZNT Shop". An empty name becomes "ZNT ",
    // which the outer trim cuts to "ZNT".
    const bool prefixed =
        trimmed.size() >= 4 && upperAscii(trimmed.substr(0, 3)) == "ZNT" && trimmed[3] == ' ';
    return prefixed ? trimmed : trim("ZNT " + trimmed);
}

bool isSecretSettingKey(const std::string& key) {
    std::string lower;
    appendLowerAscii(lower, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    // Matching anywhere in the lower-cased key errs towards masking: "SMTP_Password" is caught,
    // and so is "token_count".
    for (const char* word :
         {"secret", "password", "passwd", "token", "api_key", "apikey", "api-key", "credential"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

namespace {

// A value as the trail shows it: quoted, on one line, cut short (a logo is a whole data URL).
std::string shownValue(const std::string& value) {
    constexpr std::size_t kMostCodePoints = 80;
    std::string out = "\"";
    std::size_t count = 0;
    for (std::size_t i = 0; i < value.size();) {
        std::size_t length = 0;
        const std::uint32_t cp = codePointAt(value, i, length);
        // The count is compared before it is raised, so 80 code points are copied and the 81st
        // becomes the ellipsis; a value of exactly 80 is shown whole.
        if (count++ == kMostCodePoints) {
            out += "…";
            break;
        }
        out += cp == '\n' || cp == '\r' || cp == '\t' ? std::string(" ") : value.substr(i, length);
        i += length;
    }
    return out + "\"";
}

}  // namespace

std::string setSetting(Core& core, const std::string& key, const std::string& value,
                       const json& actingUser) {
    const std::string stored = key == "store_name" ? normaliseStoreName(value) : value;
    const json before =
        core.db().queryOne("SELECT value FROM settings WHERE key = ?", json::array({key}));
    const json oldValue = before.is_object() ? before.value("value", json()) : json();
    // A missing row or a value that is not text counts as empty, so a first save of "" writes the
    // row without an audit entry.
    const std::string old = oldValue.is_string() ? oldValue.get<std::string>() : "";
    std::vector<Step> steps = {
        {"INSERT OR REPLACE INTO settings (key, value, updated_at) VALUES (?, ?, "
         "CURRENT_TIMESTAMP)",
         json::array({key, stored})}};
    // Compared after normalising: saving "Shop" over "ZNT Shop" is no change.
    if (old != stored) {
        const bool secret = isSecretSettingKey(key);
        steps.push_back(auditStep(core, actingUser, "SETTING_CHANGED",
                                  "Setting " + key + " changed from " +
                                      (secret ? "\"••••\"" : shownValue(old)) + " to " +
                                      (secret ? "\"••••\"" : shownValue(stored))));
    }
    core.db().runTransaction(steps);
    return stored;
}

}  // namespace sv
