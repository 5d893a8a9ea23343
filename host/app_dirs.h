// The application's own directories and the confinement of every path the interface names.
#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace sv::host {

// A refusal or failure that goes back to the interface as the call's error text.
class CommandError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class BaseDir { Config, Data, Cache, Log };

struct AppDirs {
    std::filesystem::path config;  // $XDG_CONFIG_HOME/com.storvane.pos
    std::filesystem::path data;    // $XDG_DATA_HOME/com.storvane.pos
    std::filesystem::path cache;   // $XDG_CACHE_HOME/com.storvane.pos
    std::filesystem::path log;     // data directory + "/logs"

    const std::filesystem::path& of(BaseDir base) const;

    // From XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME (absolute values only) and HOME.
    // Throws std::runtime_error when no home directory can be found.
    static AppDirs fromEnvironment(const std::map<std::string, std::string>& env);
    static AppDirs fromProcessEnvironment();
};

// "config", "data", "cache" or "log"; anything else is refused.
BaseDir parseBaseDir(std::string_view name);

// The absolute path the interface means by (base, path), refused with "Path not allowed" when
// it could leave the base directory: a ".." component, an absolute path outside the base, or a
// symlink on the way that leads out (checked by resolving the deepest existing ancestor).
std::filesystem::path confinedPath(const std::filesystem::path& baseDir, std::string_view path);

}  // namespace sv::host
