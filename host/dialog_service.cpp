/*
 * Turns bridge commands into GTK message boxes and file choosers without blocking. Each request
 * puts its responder and whatever the answer needs into a heap state object, passes that as signal
 * data and returns at once; the response handler later takes ownership of the state, releases the
 * dialog and answers. Malformed arguments are thrown before a dialog is shown, while a failure
 * after the choice is reported through the responder. Saving page data builds on the same chooser
 * by supplying a callback that writes to the chosen path.
 */
#include "dialog_service.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base64.h"
#include "file_service.h"

namespace sv::host {
namespace {

// The position of a label is also the response id of its button, so the list must keep the order
// in which the buttons were added.
struct MessageState {
    Respond respond;
    std::vector<std::string> labels;
};

// An empty `chosen` means the path itself is the answer.
struct ChooserState {
    Respond respond;
    ChosenPath chosen;
};

GtkMessageType messageType(const std::string& kind) {
    if (kind == "info") return GTK_MESSAGE_INFO;
    if (kind == "warning") return GTK_MESSAGE_WARNING;
    if (kind == "error") return GTK_MESSAGE_ERROR;
    throw std::invalid_argument("Argument kind must be \"info\", \"warning\" or \"error\"");
}

// Button ids count up from 0, while GTK's own responses are negative. With labels Yes and No,
// response 1 answers No, and closing the window (GTK_RESPONSE_DELETE_EVENT, -4) answers null.
void onMessageResponse(GtkDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<MessageState> state(static_cast<MessageState*>(data));
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (response >= 0 && static_cast<std::size_t>(response) < state->labels.size())
        state->respond(CommandResult::success(state->labels[static_cast<std::size_t>(response)]));
    else
        state->respond(CommandResult::success(nullptr));
}

void onChooserResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
    std::unique_ptr<ChooserState> state(static_cast<ChooserState*>(data));
    // Stays null for a cancel and also when the accepted choice has no local file name, so both
    // get the same answer.
    json result = nullptr;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            result = std::string(file);
            g_free(file);
        }
    }
    g_object_unref(dialog);
    if (result.is_string() && state->chosen) {
        // This runs in a signal handler called from C code, so an exception from the callback has
        // to become an answer here instead of unwinding through GTK.
        try {
            result = state->chosen(result.get<std::string>());
        } catch (const std::exception& e) {
            state->respond(CommandResult::failure(e.what()));
            return;
        }
    }
    state->respond(CommandResult::success(std::move(result)));
}

void addFilters(GtkFileChooser* chooser, const json& args) {
    const auto it = args.find("filters");
    if (it == args.end() || it->is_null()) return;
    if (!it->is_array()) throw std::invalid_argument("Argument filters must be a list");
    for (const auto& entry : *it) {
        if (!entry.is_object()) throw std::invalid_argument("Each filter must be an object");
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, optionalString(entry, "name", "Files").c_str());
        if (const auto ext = entry.find("extensions"); ext != entry.end() && ext->is_array()) {
            // An extension comes without its dot: csv becomes the pattern *.csv. Entries that are
            // not text are skipped.
            for (const auto& e : *ext)
                if (e.is_string())
                    gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
        }
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

}  // namespace

void showFileChooser(GtkWindow* parent, bool save, const json& args, const Respond& respond,
                     ChosenPath chosen) {
    const GtkFileChooserAction action =
        save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN;
    const std::string title =
        optionalString(args, "title", action == GTK_FILE_CHOOSER_ACTION_SAVE ? "Save" : "Open");
    const std::string defaultName = optionalString(args, "defaultName");
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
        title.c_str(), parent, action, action == GTK_FILE_CHOOSER_ACTION_SAVE ? "_Save" : "_Open",
        "_Cancel");
    try {
        addFilters(GTK_FILE_CHOOSER(chooser), args);
    } catch (...) {
        // A native chooser is no widget and its creator holds the reference. The handler that
        // normally drops it is not connected yet, so it is dropped here.
        g_object_unref(chooser);
        throw;
    }
    if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
        gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
        if (!defaultName.empty())
            gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), defaultName.c_str());
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
    // Allocated after the filters, the step that throws on bad arguments. `respond` is copied
    // because the answer comes after this call has returned; onChooserResponse frees the state.
    auto* state = new ChooserState{respond, std::move(chosen)};
    g_signal_connect(chooser, "response", G_CALLBACK(onChooserResponse), state);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void registerDialogCommands(CommandRouter& router, GtkWindow* parent) {
    router.add("dialog_message", [parent](const json& args, Respond respond) {
        const std::string& message = requireString(args, "message");
        const std::string title = optionalString(args, "title", "Storvane");
        const GtkMessageType type = messageType(optionalString(args, "kind", "info"));
        std::vector<std::string> labels;
        if (const auto it = args.find("buttons"); it != args.end() && !it->is_null()) {
            if (!it->is_array()) throw std::invalid_argument("Argument buttons must be a list");
            for (const auto& label : *it) {
                if (!label.is_string())
                    throw std::invalid_argument("Argument buttons must hold labels");
                labels.push_back(label.get<std::string>());
            }
        }
        if (labels.empty()) labels.emplace_back("OK");

        // The text goes in as an argument to %s because the parameter is a printf format; a
        // message such as "100% done" would otherwise be misread.
        GtkWidget* dialog = gtk_message_dialog_new(
            parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            type, GTK_BUTTONS_NONE, "%s", message.c_str());
        gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
        for (std::size_t i = 0; i < labels.size(); ++i) {
            GtkWidget* button =
                gtk_dialog_add_button(GTK_DIALOG(dialog), labels[i].c_str(), static_cast<gint>(i));
            // Buttons added this way read an underscore as a mnemonic mark; turning that off shows
            // a label like a_b unchanged.
            gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
        }
        auto* state = new MessageState{std::move(respond), std::move(labels)};
        g_signal_connect(dialog, "response", G_CALLBACK(onMessageResponse), state);
        gtk_widget_show_all(dialog);
    });
    router.add("dialog_open", [parent](const json& args, Respond respond) {
        showFileChooser(parent, false, args, respond);
    });
    router.add("dialog_save", [parent](const json& args, Respond respond) {
        showFileChooser(parent, true, args, respond);
    });
    // A file the page made (a GST return, an invoice) saved where the person chooses. The page
    // never names the path, so it can write nowhere but there.
    router.add("file_save_as", [parent](const json& args, Respond respond) {
        const auto data = args.find("data");
        if (data == args.end() || !data->is_string())
            throw std::invalid_argument("Argument data must be Base64 text");
        // Decoded before the chooser opens, so bad data fails at once and nobody picks a place for
        // a file that cannot be written.
        auto bytes = base64Decode(data->get_ref<const std::string&>());
        if (!bytes) throw std::invalid_argument("Argument data is not valid Base64");
        showFileChooser(parent, true, args, respond,
                        [bytes = std::move(*bytes)](const std::string& path) -> json {
                            writeFileAtomic(path, bytes);
                            return path;
                        });
    });
}

}  // namespace sv::host
