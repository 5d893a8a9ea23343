/*
 * Stores the first three PINs as verifiers in a JSON file, once. With PINs given and no file
 * present, it splits the text at commas, derives the verifiers and writes them atomically.
 * Standard exceptions from deriving or writing become a Refused result carrying their text, so the
 * caller reads an outcome instead of catching.
 */
#include "install_config.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "access/pin_verifier.h"
#include "file_service.h"

namespace fs = std::filesystem;

namespace sv::host {

InstallResult applyInitialPins(const std::optional<std::string>& pins, const fs::path& configDir,
                               sv::CryptoPort& crypto) {
    if (!pins) return {};
    const fs::path file = configDir / kInstallFileName;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as installed, as does a
    // path that cannot be examined.
    if (fs::symlink_status(file, ec).type() != fs::file_type::not_found)
        return {InstallOutcome::AlreadyInstalled, {}};

    std::vector<std::string> parts;
    std::size_t from = 0;
    for (std::size_t comma; (comma = pins->find(',', from)) != std::string::npos; from = comma + 1)
        parts.push_back(pins->substr(from, comma - from));
    parts.push_back(pins->substr(from));
    // Anything but three parts cannot be three four-digit PINs.
    if (parts.size() != 3) parts.assign(3, std::string());

    try {
        const auto verifiers = sv::makeInitialPins(crypto, parts[0], parts[1], parts[2]);
        nlohmann::ordered_json doc = {{"initialPins",
                                       {{"owner", verifiers.owner},
                                        {"admin", verifiers.admin},
                                        {"cashier", verifiers.cashier}}}};
        writeFileAtomic(file, doc.dump(2) + "\n");
    } catch (const std::exception& e) {
        return {InstallOutcome::Refused, e.what()};
    }
    return {InstallOutcome::Written, {}};
}

}  // namespace sv::host
