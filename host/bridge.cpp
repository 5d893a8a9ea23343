/*
 * Takes a command name and its JSON arguments to a registered handler and sends back one kind of
 * result for success and failure. The permission list governs both ends: add refuses a handler for
 * a name outside it, and dispatch consults it before looking for a handler. Handlers report errors
 * by throwing, and dispatch turns the exception's message into the failure text.
 */
#include "bridge.h"

#include <stdexcept>

namespace sv::host {

bool isPermitted(std::string_view command) {
    for (const auto& p : kMainWindowPermissions)
        if (p.command == command) return true;
    return false;
}

void CommandRouter::add(std::string_view command, Handler handler) {
    if (!isPermitted(command))
        throw std::logic_error("handler for a command outside the permission list: " +
                               std::string(command));
    // emplace leaves an existing entry alone and reports false, so a repeated registration is
    // caught and the first handler is kept.
    if (!handlers_.emplace(std::string(command), std::move(handler)).second)
        throw std::logic_error("second handler for " + std::string(command));
}

// The handler runs before respond is called, so if it throws, nothing has been answered yet and
// dispatch can send the failure.
void CommandRouter::addSync(std::string_view command, SyncHandler handler) {
    add(command, [handler = std::move(handler)](const json& args, Respond respond) {
        respond(CommandResult::success(handler(args)));
    });
}

void CommandRouter::dispatch(std::string_view command, const json& args,
                             const Respond& respond) const {
    // The list is checked first, whatever handlers exist.
    const auto it = isPermitted(command) ? handlers_.find(command) : handlers_.end();
    if (it == handlers_.end()) {
        respond(CommandResult::failure("Command not allowed: " + std::string(command)));
        return;
    }
    if (!args.is_null() && !args.is_object()) {
        respond(CommandResult::failure("Arguments must be an object"));
        return;
    }
    // This object ends with dispatch, so a handler that answers later must copy what it needs from
    // its arguments.
    const json& given = args.is_null() ? json::object() : args;
    // A handler either answers through `respond` or throws before doing so.
    try {
        it->second(given, respond);
    } catch (const std::exception& e) {
        respond(CommandResult::failure(e.what()));
    }
}

// Compares in the other direction from add: permitted commands that still have no handler, in the
// list's order.
std::vector<std::string> CommandRouter::unhandled() const {
    std::vector<std::string> missing;
    for (const auto& p : kMainWindowPermissions)
        if (!handlers_.count(p.command)) missing.emplace_back(p.command);
    return missing;
}

// The reference points into args and is valid only as long as they are.
const std::string& requireString(const json& args, const char* name) {
    const auto it = args.find(name);
    if (it == args.end() || it->is_null())
        throw std::invalid_argument("Missing argument: " + std::string(name));
    if (!it->is_string())
        throw std::invalid_argument("Argument " + std::string(name) + " must be a string");
    return it->get_ref<const std::string&>();
}

// The fallback covers absent and null values only; a number given as title is still refused.
std::string optionalString(const json& args, const char* name, std::string fallback) {
    const auto it = args.find(name);
    if (it == args.end() || it->is_null()) return fallback;
    if (!it->is_string())
        throw std::invalid_argument("Argument " + std::string(name) + " must be a string");
    return it->get<std::string>();
}

}  // namespace sv::host
