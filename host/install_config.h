// Unattended installs: initial PINs from STORVANE_INITIAL_PINS="owner,admin,cashier", kept only
// as verifiers in install.json of the configuration directory.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "ports/ports.h"

namespace sv::host {

inline constexpr const char* kInstallFileName = "install.json";

enum class InstallOutcome { NotRequested, AlreadyInstalled, Written, Refused };

struct InstallResult {
    InstallOutcome outcome = InstallOutcome::NotRequested;
    std::string message;  // why the PINs were refused or could not be written; never the PINs
};

// Does nothing when `pins` is absent or install.json already exists (a set-up made in the
// interface stays as it is).
InstallResult applyInitialPins(const std::optional<std::string>& pins,
                               const std::filesystem::path& configDir, sv::CryptoPort& crypto);

}  // namespace sv::host
