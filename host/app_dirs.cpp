/*
 * Works out the application's directories and confines requested paths to one of them.
 * fromProcessEnvironment gathers the real settings into a map and leaves the rules to
 * fromEnvironment, which therefore depends on nothing but its argument. parseBaseDir and
 * AppDirs::of lead from a name to a directory, which can then serve as the base for confinedPath.
 * Refused names and paths throw CommandError, while a missing home directory is a plain
 * runtime_error.
 */
#include "app_dirs.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "app_config.h"

namespace fs = std::filesystem;

namespace sv::host {
namespace {

constexpr const char* kNotAllowed = "Path not allowed";

// A missing variable reads as empty, so callers treat unset and empty alike.
std::string lookup(const std::map<std::string, std::string>& env, const std::string& key) {
    const auto it = env.find(key);
    return it == env.end() ? std::string() : it->second;
}

// Resolves symlinks of the deepest part that exists and appends the rest unchanged.
fs::path resolveExisting(const fs::path& path) {
    fs::path existing = path;
    fs::path rest;
    std::error_code ec;
    while (!existing.empty()) {
        // symlink_status does not follow the link, so a dangling one counts as existing and fails
        // in canonical instead of being skipped as a missing name.
        if (fs::symlink_status(existing, ec).type() != fs::file_type::not_found && !ec) {
            const fs::path real = fs::canonical(existing, ec);
            if (ec) throw CommandError(kNotAllowed);  // a dangling or looping symlink
            return rest.empty() ? real : real / rest;
        }
        // With only /a present, /a/b/c collects "c", then "b/c", and ends as the real path of /a
        // followed by b/c.
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        // The parent of the root is the root itself, so without this the loop would not end.
        if (existing == existing.root_path()) break;
        existing = existing.parent_path();
    }
    throw CommandError(kNotAllowed);
}

// Compares whole components, so /data/app2 is not within /data/app although the text begins the
// same. A path equal to the base passes.
bool isWithin(const fs::path& path, const fs::path& base) {
    auto p = path.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++p) {
        if (b->empty()) continue;  // trailing separator of the base
        if (p == path.end() || *p != *b) return false;
    }
    return true;
}

}  // namespace

const fs::path& AppDirs::of(BaseDir base) const {
    switch (base) {
        case BaseDir::Config:
            return config;
        case BaseDir::Data:
            return data;
        case BaseDir::Cache:
            return cache;
        case BaseDir::Log:
            return log;
    }
    return config;
}

AppDirs AppDirs::fromEnvironment(const std::map<std::string, std::string>& env) {
    std::string home = lookup(env, "HOME");
    if (home.empty() || home.front() != '/') throw std::runtime_error("no home directory");
    auto xdg = [&](const char* key, const char* fallback) {
        const std::string value = lookup(env, key);
        // XDG says relative values are to be ignored.
        const fs::path root =
            !value.empty() && value.front() == '/' ? fs::path(value) : fs::path(home) / fallback;
        return (root / std::string(kIdentifier)).lexically_normal();
    };
    AppDirs dirs;
    dirs.config = xdg("XDG_CONFIG_HOME", ".config");
    dirs.data = xdg("XDG_DATA_HOME", ".local/share");
    dirs.cache = xdg("XDG_CACHE_HOME", ".cache");
    // Built from data, so data has to be set first.
    dirs.log = dirs.data / "logs";
    return dirs;
}

AppDirs AppDirs::fromProcessEnvironment() {
    std::map<std::string, std::string> env;
    for (const char* key : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        if (const char* value = std::getenv(key)) env[key] = value;
    // The password database is asked only when HOME is unset or empty.
    if (env["HOME"].empty()) {
        if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) env["HOME"] = pw->pw_dir;
    }
    return fromEnvironment(env);
}

BaseDir parseBaseDir(std::string_view name) {
    if (name == "config") return BaseDir::Config;
    if (name == "data") return BaseDir::Data;
    if (name == "cache") return BaseDir::Cache;
    if (name == "log") return BaseDir::Log;
    throw CommandError("Unknown base directory: " + std::string(name));
}

fs::path confinedPath(const fs::path& baseDir, std::string_view text) {
    // System calls stop at a NUL, so the path opened would differ from the path checked.
    if (text.find('\0') != std::string_view::npos) throw CommandError(kNotAllowed);
    const fs::path requested(text);
    // Must come before normalising, which would fold "a/../b" into "b" and hide the "..".
    for (const auto& part : requested)
        if (part == "..") throw CommandError(kNotAllowed);
    const fs::path base = baseDir.lexically_normal();
    const fs::path target =
        (requested.is_absolute() ? requested : base / requested).lexically_normal();
    // The lexical test comes first, so a path plainly outside is refused without touching the
    // disk.
    if (!isWithin(target, base)) throw CommandError(kNotAllowed);
    // The same test once symlinks are resolved, so a link inside cannot lead out.
    if (!isWithin(resolveExisting(target), resolveExisting(base))) throw CommandError(kNotAllowed);
    // Callers get the lexical form; a trailing "/" would make "dir/" and "dir" differ.
    fs::path clean = target;
    // "/x/dir/" has an empty filename, and its parent_path is "/x/dir".
    if (!clean.has_filename() && clean != clean.root_path()) clean = clean.parent_path();
    return clean;
}

}  // namespace sv::host
