// Small helpers shared by the host tests.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "bridge.h"

namespace sv::host::test {

// Owns a fresh folder and deletes it with all its contents at the end of the scope. Copying is off
// because two owners would delete the same folder.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "svhost-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs a writable buffer.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    // An ofstream creates the file but not its folders.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Returns an empty string for a file that cannot be opened.
inline std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sets an environment variable for the lifetime of the object.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // Copied, since the setenv below may invalidate the pointer from getenv.
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

  private:
    const char* name_;
    // Empty means the variable was unset, which differs from set to "".
    std::optional<std::string> old_;
};

// Runs a command whose handler answers at once and returns what it answered.
inline CommandResult call(const CommandRouter& router, const std::string& command,
                          const json& args = json::object()) {
    // Written through a reference, so the handler must answer before dispatch returns.
    std::optional<CommandResult> result;
    router.dispatch(command, args, [&](CommandResult r) { result = std::move(r); });
    if (!result) return CommandResult::failure("<no answer>");
    return *result;
}

}  // namespace sv::host::test
