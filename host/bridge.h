// The command bridge: messages {command, args} from the page, checked against the window's
// permission list before any handler sees them.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace sv::host {

using json = nlohmann::ordered_json;

enum class PermissionGroup { CoreDefaults, FileService, DialogService, AppCommands };

struct Permission {
    std::string_view command;
    PermissionGroup group;
};

// Everything the window `main` may call. A command missing here cannot be registered, and a
// call to it is refused before anything runs.
inline constexpr std::array<Permission, 19> kMainWindowPermissions{{
    {"app_info", PermissionGroup::CoreDefaults},
    {"window_title", PermissionGroup::CoreDefaults},
    {"window_size", PermissionGroup::CoreDefaults},
    {"path_resolve", PermissionGroup::CoreDefaults},
    {"fs_read_file", PermissionGroup::FileService},
    {"fs_read_text_file", PermissionGroup::FileService},
    {"fs_exists", PermissionGroup::FileService},
    {"fs_read_dir", PermissionGroup::FileService},
    {"fs_mkdir", PermissionGroup::FileService},
    {"fs_write_file", PermissionGroup::FileService},
    {"dialog_message", PermissionGroup::DialogService},
    {"dialog_open", PermissionGroup::DialogService},
    {"dialog_save", PermissionGroup::DialogService},
    {"file_save_as", PermissionGroup::DialogService},
    {"db_backup_save", PermissionGroup::DialogService},
    {"db_restore_choose", PermissionGroup::DialogService},
    {"db_backup_keep", PermissionGroup::AppCommands},
    {"open_print_html", PermissionGroup::AppCommands},
    {"post_recommendation_request", PermissionGroup::AppCommands},
}};

bool isPermitted(std::string_view command);

struct CommandResult {
    bool ok = true;
    json value;
    std::string error;

    static CommandResult success(json value = nullptr) { return {true, std::move(value), {}}; }
    static CommandResult failure(std::string error) { return {false, nullptr, std::move(error)}; }
};

// Called exactly once per call, on the thread that runs the window.
using Respond = std::function<void(CommandResult)>;
using Handler = std::function<void(const json& args, Respond respond)>;
using SyncHandler = std::function<json(const json& args)>;

class CommandRouter {
  public:
    // Throws std::logic_error for a command that is not on the list or already has a handler.
    void add(std::string_view command, Handler handler);
    void addSync(std::string_view command, SyncHandler handler);

    // Every outcome, refusals included, ends in `respond`.
    void dispatch(std::string_view command, const json& args, const Respond& respond) const;

    // Listed commands still without a handler; the host refuses to start with any.
    std::vector<std::string> unhandled() const;

  private:
    std::map<std::string, Handler, std::less<>> handlers_;
};

// Argument access with errors that name the argument.
const std::string& requireString(const json& args, const char* name);
std::string optionalString(const json& args, const char* name, std::string fallback = {});

}  // namespace sv::host
