// The settings table: the interface's settings store reads and writes it through these.
#pragma once

#include <string>

#include "common/core.h"

namespace sv {

// Every row of "SELECT key, value FROM settings", as {key, value} records.
json getSettings(Core& core);

// "ZNT " prefix rule of store_name: trimmed; kept when it begins with "ZNT " in any case,
// else "ZNT " is put in front and the result trimmed again.
std::string normaliseStoreName(const std::string& value);

// Writes the row (store_name normalised) through `execute`, so a save is requested;
// answers the value as stored. When the stored value really changes, a SETTING_CHANGED audit
// row by `actingUser` gives the key, the old value and the new, in the same transaction.
std::string setSetting(Core& core, const std::string& key, const std::string& value,
                       const json& actingUser = "SYSTEM");

// A key whose value is a secret, password, token or API key: its audit rows show "••••".
bool isSecretSettingKey(const std::string& key);

}  // namespace sv
