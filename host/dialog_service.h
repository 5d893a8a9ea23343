// Dialog service: native message, open and save dialogs, modal to the window, answered when
// the person has chosen.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>

#include "bridge.h"

namespace sv::host {

// What becomes of the path the person chose: the command's answer, or a throw for its failure.
using ChosenPath = std::function<json(const std::string& path)>;

// A native open or save dialog ({title, defaultName, filters}), modal to `parent`. Answers null
// when cancelled, else the chosen path, or what `chosen` makes of it.
void showFileChooser(GtkWindow* parent, bool save, const json& args, const Respond& respond,
                     ChosenPath chosen = {});

// dialog_message {message, title, kind, buttons} -> label of the pressed button (null when the
// dialog is dismissed without one); dialog_open {title, filters} and dialog_save {title,
// defaultName} -> path or null; file_save_as {title, defaultName, filters, data (Base64)} writes
// the bytes to the chosen file (replacing it atomically) -> path or null when cancelled.
void registerDialogCommands(CommandRouter& router, GtkWindow* parent);

}  // namespace sv::host
