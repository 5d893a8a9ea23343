// File service: the application's own directories only, writes only under the configuration
// directory, and every write replaces the file atomically.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "app_dirs.h"
#include "bridge.h"

namespace sv::host {

// Writes aside in the same directory, flushes, renames over the target and flushes the
// directory, so a crash leaves either the old file or the new one, never a torn one. Missing
// parent directories are created (mode 0700). Throws CommandError with the system's text.
void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes);

// Throws CommandError with the system's text when the file is missing or unreadable.
std::string readWholeFile(const std::filesystem::path& file);

// fs_read_file, fs_read_text_file, fs_exists, fs_read_dir, fs_mkdir, fs_write_file, and
// path_resolve, which answers with the same confinement. File bytes cross as Base64 text.
void registerFileCommands(CommandRouter& router, const AppDirs& dirs);

}  // namespace sv::host
