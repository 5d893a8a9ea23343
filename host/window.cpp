/*
 * Runs the desktop window, a GTK window around one WebKit view whose page comes through a private
 * scheme. runApplication keeps a Host on its stack and passes it, or the AppContext, to the signal
 * handlers as their data pointer, so both must outlive the main loop. The page reaches the host by
 * scheme requests, by a user message for the database image, and by script messages that go to the
 * command router. Database work arriving before the start check is queued in afterDatabaseCheck.
 * Closing goes through onDeleteEvent, which holds the window until the page has saved or a timer
 * fires.
 */
#include "window.h"

#include <gio/gunixfdlist.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>

#include "app_config.h"
#include "backup_service.h"
#include "bridge_script.h"
#include "db_file.h"
#include "dialog_service.h"
#include "image_message.h"
#include "js_message.h"
#include "print_bridge.h"
#include "scheme.h"

namespace sv::host {
namespace {

// Counted from the first close request; after that the window goes even if the page's saves have
// not finished.
constexpr guint kCloseHoldSeconds = 5;

// Waits for the page's pending saves before the window goes.
constexpr const char* kBeforeCloseBody =
    "if (typeof window.__storvaneBeforeClose !== 'function') return false;"
    "await window.__storvaneBeforeClose();"
    "return true;";

// State shared by the window's callbacks, which run on the GTK main loop and so need no lock. The
// raw pointers to the context and the instance lock are borrowed.
struct Host {
    AppContext* context = nullptr;
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    bool automation = false;
    bool automationViewGiven = false;
    // Set at the first close request, so that later requests do not start a second wait.
    bool closing = false;
    // Set once by finishClose, whichever of the script's end and the timeout comes first.
    bool closeAllowed = false;
    // Source id of the close timeout, 0 when none is pending.
    guint closeTimer = 0;
    std::unique_ptr<PrintWorker> printWorker;
    // Stays null unless the lock has a listener; onOtherCopy is attached only in that case.
    const InstanceLock* instance = nullptr;
};

// --- the private scheme -------------------------------------------------------------------

void finishWith(WebKitURISchemeRequest* request, SchemeResponse served) {
    // Moved to the heap so that the bytes can point into it without a copy. The free function
    // deletes the string when the last reference to the bytes goes, which may be after this
    // function has returned and the stream has been read.
    auto* body = new std::string(std::move(served.body));
    GBytes* bytes = g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer p) { delete static_cast<std::string*>(p); }, body);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(served.status), nullptr);
    webkit_uri_scheme_response_set_content_type(response, served.mime.c_str());
    // Own headers replace WebKit's, so Content-Type is among them (else no application/wasm).
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    for (const auto& [name, value] : served.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    // The response takes over the headers, which is why they are missing from the releases below.
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

// False for a null view and for a view that has no address yet.
bool showsOwnPage(WebKitWebView* view) {
    const gchar* shown = view ? webkit_web_view_get_uri(view) : nullptr;
    return shown && g_str_has_prefix(shown, kOwnPagePrefix);
}

// The database routes answer only the application's own page: the view must show one of our
// pages, and a request that names its origin must name ours.
bool fromOwnPage(WebKitURISchemeRequest* request) {
    if (!showsOwnPage(webkit_uri_scheme_request_get_web_view(request))) return false;
    const std::string own = kOwnPagePrefix;
    const gchar* uri = webkit_uri_scheme_request_get_uri(request);
    if (!uri || std::string(uri).rfind(own, 0) != 0) return false;
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
        const char* origin = soup_message_headers_get_one(headers, "Origin");
        if (origin && own.compare(0, own.size() - 1, origin) != 0) return false;
    }
    return true;
}

// Reads the whole body into memory, 64 KiB at a time. A request without a body gives an empty
// string; a read error throws, after the stream is released, and onSchemeRequest turns it into a
// failed request.
std::string requestBody(WebKitURISchemeRequest* request) {
    std::string body;
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream) return body;
    char buffer[65536];
    for (;;) {
        GError* error = nullptr;
        const gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &error);
        if (n < 0) {
            std::string text = error ? error->message : "read failed";
            if (error) g_error_free(error);
            g_object_unref(stream);
            throw std::runtime_error("Request body unreadable: " + text);
        }
        if (n == 0) break;
        body.append(buffer, static_cast<std::size_t>(n));
    }
    g_object_unref(stream);
    return body;
}

// Answers one request for the private scheme. Database paths are checked for their sender and may
// wait for the start check; other paths are served at once from the embedded files. An exception
// thrown in here finishes the request with an error, so the page is not left waiting.
void onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    auto* context = static_cast<AppContext*>(data);
    const char* raw = webkit_uri_scheme_request_get_path(request);
    gchar* unescaped = g_uri_unescape_string(raw ? raw : "", nullptr);
    // Unescaping returns null for a malformed escape such as "%zz"; the raw path is used then.
    const std::string path = unescaped ? unescaped : (raw ? raw : "");
    g_free(unescaped);
    try {
        if (isDbRequestPath(path)) {
            // Checked before the body is read and before anything is queued.
            if (!fromOwnPage(request)) {
                finishWith(request, {403,
                                     "text/plain",
                                     "Forbidden",
                                     {{"Content-Type", "text/plain; charset=utf-8"}}});
                return;
            }
            const char* method = webkit_uri_scheme_request_get_http_method(request);
            std::string writer;
            if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request))
                if (const char* token =
                        soup_message_headers_get_one(headers, std::string(kWriterHeader).c_str()))
                    writer = token;
            // Captures by value because it may run after this function has returned. The method
            // and the writer token are copied out of WebKit's memory, and the body is read now,
            // inside the try, rather than when the job runs.
            auto serve = [context, request, path, method = std::string(method ? method : "GET"),
                          body = requestBody(request), writer] {
                finishWith(request, serveDbRequest(*context->database, method, path, body, writer));
            };
            if (context->databaseChecked) {
                serve();
            } else {
                // WebKit may drop its reference once this handler returns; this one keeps the
                // request alive until the queued job has answered it.
                g_object_ref(request);
                context->afterDatabaseCheck.push_back([serve, request] {
                    serve();
                    g_object_unref(request);
                });
            }
            return;
        }
        // Unknown paths need no case of their own, as serveResource falls back to the entry page.
        finishWith(request, serveResource(context->resources, path, context->csp));
    } catch (const std::exception& e) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }
}

// --- the database image, mapped by the web-process extension ------------------------------

void replyWithImage(AppContext& context, WebKitUserMessage* message) {
    guint32 status = 200;
    std::string reason;
    GUnixFDList* fds = nullptr;
    // As GET /__db/image: the page that loads the image is the one writer from now on.
    const std::string writer = context.database->issueWriter();
    const std::string aside = context.database->setAsideName().value_or("");
    try {
        // The same opening and checks as GET /__db/image; only the bytes are not read here.
        const ImageFile image = context.database->openImage();
        fds = g_unix_fd_list_new();
        GError* error = nullptr;
        // The list stores a duplicate of the descriptor, so it stays open when image goes out of
        // scope at the end of this block.
        if (g_unix_fd_list_append(fds, image.fd(), &error) < 0) {
            reason = error ? error->message : "The file could not be handed over";
            if (error) g_error_free(error);
            // Thrown so that this failure takes the same path as a failed opening: the handler
            // below sets status and reason.
            throw DbFileError(500, reason);
        }
    } catch (const DbFileError& e) {
        // The extension tells these apart: 404 resolves with null, meaning no file, and any other
        // status but 200 rejects with the reason.
        status = static_cast<guint32>(e.status);
        reason = e.what();
    } catch (const std::exception& e) {
        status = 500;
        reason = e.what();
    }
    // A failure after the list was made must not send a descriptor. Clearing also nulls the
    // pointer, so the release at the end is skipped.
    if (status != 200 && fds) g_clear_object(&fds);
    // The variant copies the strings, so the locals may go afterwards. Status, reason, writer and
    // set-aside name must stay in the order in which the extension unpacks them.
    GVariant* parameters =
        g_variant_new(kImageReplyType, status, reason.c_str(), writer.c_str(), aside.c_str());
    webkit_user_message_send_reply(
        message, webkit_user_message_new_with_fd_list(kImageMessage, parameters, fds));
    if (fds) g_object_unref(fds);
}

gboolean onUserMessage(WebKitWebView* view, WebKitUserMessage* message, gpointer data) {
    // FALSE leaves messages with another name to other handlers; TRUE below means that this one
    // answers, now or later.
    if (g_strcmp0(webkit_user_message_get_name(message), kImageMessage) != 0) return FALSE;
    auto* context = static_cast<AppContext*>(data);
    if (!showsOwnPage(view)) {
        // Sent in the usual reply shape, so the extension reads it like any other failure and
        // rejects with "Forbidden".
        webkit_user_message_send_reply(
            message, webkit_user_message_new(
                         kImageMessage, g_variant_new(kImageReplyType, 403u, "Forbidden", "", "")));
        return TRUE;
    }
    // Like the scheme's database requests, it waits for the start check of the file.
    if (context->databaseChecked) {
        replyWithImage(*context, message);
    } else {
        // Keeps the message alive for a reply after this handler has returned; the queued job
        // releases it.
        g_object_ref(message);
        context->afterDatabaseCheck.push_back([context, message] {
            replyWithImage(*context, message);
            g_object_unref(message);
        });
    }
    return TRUE;
}

// The extension's folder beside the executable; without it the page reads through the scheme.
std::string extensionDirectory() {
    std::error_code ec;
    // The link names the running executable itself, so the folder is found whatever the working
    // directory is.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const auto dir = exe.parent_path() / "storvane-web-extension";
    // An unreadable or absent folder gives the empty string, and runApplication then sets no
    // extension folder.
    return std::filesystem::is_directory(dir, ec) ? dir.string() : std::string();
}

// --- the bridge ---------------------------------------------------------------------------

void answer(WebKitScriptMessageReply* reply, JSCContext* js, const CommandResult& result) {
    // A success resolves the page's promise with the value; a failure rejects it with the error
    // text.
    if (result.ok) {
        JSCValue* value = resultToJs(js, result.value);
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    } else {
        webkit_script_message_reply_return_error_message(reply, result.error.c_str());
    }
}

// Takes one call from the page, hands it to the router and returns before the answer is
// necessarily there. TRUE tells WebKit that the reply is taken care of, including for a message
// that cannot be parsed.
gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* message,
                         WebKitScriptMessageReply* reply, gpointer data) {
    auto* host = static_cast<Host*>(data);
    auto parsed = readBridgeMessage(message);
    if (!parsed) {
        webkit_script_message_reply_return_error_message(reply, "Invalid message");
        return TRUE;
    }
    // jsc_value_get_context lends its pointer, and a late answer still needs the context to build
    // its value, so a reference is taken here.
    JSCContext* js = static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(message)));
    webkit_script_message_reply_ref(reply);
    // Exactly one answer per call, possibly later (dialogs, printing), always on this thread.
    auto pending =
        std::shared_ptr<WebKitScriptMessageReply>(reply, [js](WebKitScriptMessageReply* r) {
            // Runs when the last copy of the callback is gone, so reply and context live exactly
            // as long as something can still answer.
            webkit_script_message_reply_unref(r);
            g_object_unref(js);
        });
    host->context->router.dispatch(
        parsed->command, parsed->args,
        [pending, js](CommandResult result) { answer(pending.get(), js, result); });
    return TRUE;
}

// --- navigation: the bridge stays with our own pages --------------------------------------

bool isOwnScheme(const char* scheme) {
    // Besides the private scheme these are addresses a page makes for itself. A null scheme, from
    // an address that cannot be parsed, counts as neither own nor external.
    return scheme && (std::strcmp(scheme, "storvane") == 0 || std::strcmp(scheme, "about") == 0 ||
                      std::strcmp(scheme, "blob") == 0 || std::strcmp(scheme, "data") == 0);
}

bool isExternalScheme(const char* scheme) {
    return scheme && (std::strcmp(scheme, "http") == 0 || std::strcmp(scheme, "https") == 0 ||
                      std::strcmp(scheme, "mailto") == 0 || std::strcmp(scheme, "tel") == 0);
}

gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, gpointer data) {
    // Other decisions, such as those on a response, keep WebKit's default.
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
        type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* host = static_cast<Host*>(data);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The scheme is a new string, so both tests run before it is freed.
    gchar* scheme = uri ? g_uri_parse_scheme(uri) : nullptr;
    const bool own = isOwnScheme(scheme);
    const bool external = isExternalScheme(scheme);
    g_free(scheme);
    // An own address that asks for a new window does not pass here. It is ignored below and, not
    // being external, opens nowhere; a "file:" link ends the same way.
    if (own && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    // Links out (a WhatsApp chat, a web page) open in the desktop's browser, never in here.
    webkit_policy_decision_ignore(decision);
    if (external) {
        GError* error = nullptr;
        if (!gtk_show_uri_on_window(GTK_WINDOW(host->window), uri, GDK_CURRENT_TIME, &error)) {
            std::cerr << "[host] Could not open link: " << error->message << "\n";
            g_error_free(error);
        }
    }
    return TRUE;
}

// The daily report is a desktop notification; nothing else (camera, location...) is granted.
gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request))
        webkit_permission_request_allow(request);
    else
        webkit_permission_request_deny(request);
    return TRUE;
}

// --- closing: pending saves finish first, for at most a few seconds -----------------------

void finishClose(Host* host) {
    // Both the script's completion and the timeout lead here, and the second to arrive finds the
    // work done.
    if (host->closeAllowed) return;
    host->closeAllowed = true;
    if (host->closeTimer) g_source_remove(std::exchange(host->closeTimer, 0));
    // Emits "destroy", which is connected to gtk_main_quit, and so ends runApplication's loop. It
    // does not ask through "delete-event" again.
    gtk_widget_destroy(host->window);
}

// The script's result is released unread: whether the page had a hook, saved or failed, the window
// closes. A failure is only logged, or a broken page could not be closed.
void onBeforeCloseDone(GObject* view, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view),
                                                                            result, &error);
    if (value) g_object_unref(value);
    if (error) {
        std::cerr << "[host] Saving before close failed: " << error->message << "\n";
        g_error_free(error);
    }
    finishClose(static_cast<Host*>(data));
}

gboolean onCloseTimeout(gpointer data) {
    auto* host = static_cast<Host*>(data);
    // Returning G_SOURCE_REMOVE ends this source, so the id is cleared first to keep finishClose
    // from removing it as well.
    host->closeTimer = 0;
    std::cerr << "[host] Closing without waiting longer for pending saves\n";
    finishClose(host);
    return G_SOURCE_REMOVE;
}

// TRUE keeps the window open and FALSE lets GTK destroy it. The first request starts the page's
// saving and the timer, and further clicks while that runs are swallowed.
gboolean onDeleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
    auto* host = static_cast<Host*>(data);
    if (host->closeAllowed) return FALSE;
    if (host->closing) return TRUE;
    host->closing = true;
    // Started before the script, so a page that hangs cannot hold the window past the limit.
    host->closeTimer = g_timeout_add_seconds(kCloseHoldSeconds, onCloseTimeout, host);
    webkit_web_view_call_async_javascript_function(host->view, kBeforeCloseBody, -1, nullptr,
                                                   nullptr, nullptr, nullptr, onBeforeCloseDone,
                                                   host);
    return TRUE;
}

// GLib calls this from the main loop rather than inside the signal itself, so GTK may be used.
// gtk_window_close raises "delete-event", which gives a terminated application the same chance to
// save as the close button. The source stays, and later signals are ignored while closing.
gboolean onTerminateSignal(gpointer data) {
    auto* host = static_cast<Host*>(data);
    if (host->window && !host->closing) gtk_window_close(GTK_WINDOW(host->window));
    return G_SOURCE_CONTINUE;
}

// --- a later copy on the same configuration folder -----------------------------------------

gboolean onOtherCopy(gint, GIOCondition, gpointer data) {
    auto* host = static_cast<Host*>(data);
    // Takes one waiting connection per call. If more are waiting, the listener stays readable and
    // the loop calls again.
    host->instance->answerOne([host] {
        std::cerr << "[host] Another copy was started; this window comes to the front\n";
        gtk_window_present_with_time(GTK_WINDOW(host->window), GDK_CURRENT_TIME);
    });
    return G_SOURCE_CONTINUE;
}

// --- automation (WebKitWebDriver), only when asked for -----------------------------------

WebKitWebView* onAutomationCreateWebView(WebKitAutomationSession*, gpointer data) {
    auto* host = static_cast<Host*>(data);
    if (host->automationViewGiven) return nullptr;  // one window only
    host->automationViewGiven = true;
    // WebKit accepts this view because it was created with "is-controlled-by-automation" set from
    // the same flag.
    return host->view;
}

void onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, std::string(kProductName).c_str());
    webkit_application_info_set_version(info, 1, 0, 0);
    webkit_automation_session_set_application_info(session, info);
    // The session keeps its own reference to the information.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(onAutomationCreateWebView), data);
}

// The handlers hold the raw Host pointer, so these commands may be dispatched only while
// runApplication is running.
void registerWindowCommands(CommandRouter& router, Host* host) {
    router.addSync("window_title", [host](const json&) -> json {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(host->window));
        // GTK returns null for a window without a title, which must not reach the string
        // constructor.
        return title ? std::string(title) : std::string();
    });
    router.addSync("window_size", [host](const json&) -> json {
        gint width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(host->window), &width, &height);
        return {{"width", width}, {"height", height}};
    });
}

}  // namespace

// Builds the window, blocks until it is destroyed and returns 0. It returns 101 before showing
// anything when no display opens or when a command has no handler. The context is borrowed
// throughout; instance may be null, and then later copies are not listened for.
int runApplication(AppContext& context, int& argc, char**& argv, const InstanceLock* instance) {
    g_set_prgname("storvane");
    g_set_application_name(std::string(kProductName).c_str());
    // The checking form returns on failure instead of ending the process, which leaves room for
    // the message and the exit code.
    if (!gtk_init_check(&argc, &argv)) {
        const char* display = gdk_get_display_arg_name();
        std::cerr << "running the application failed: cannot open display"
                  << (display ? std::string(" ") + display : std::string()) << "\n";
        return 101;
    }

    Host host;
    host.context = &context;
    const char* automation = std::getenv("STORVANE_AUTOMATION");
    // Exactly "1" switches automation on; "true" or an empty value does not.
    host.automation = automation && std::strcmp(automation, "1") == 0;

    // Web storage (IndexedDB, key-value storage) lives with the application's own data.
    WebKitWebsiteDataManager* dataManager = webkit_website_data_manager_new(
        "base-data-directory", context.dirs.data.c_str(), "base-cache-directory",
        context.dirs.cache.c_str(), nullptr);
    // The web context holds its own reference to the data manager, hence the release on the next
    // line.
    WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(dataManager);
    g_object_unref(dataManager);
    webkit_web_context_register_uri_scheme(web, std::string(kScheme).c_str(), onSchemeRequest,
                                           &context, nullptr);
    // Set before the view exists, since a web process loads its extensions when it starts.
    if (const std::string extensions = extensionDirectory(); !extensions.empty())
        webkit_web_context_set_web_extensions_directory(web, extensions.c_str());
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
    // Page features reserved for secure contexts would be refused to a custom scheme without this;
    // the next call lets cross-origin rules apply to it as they do to http.
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kScheme).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security,
                                                                std::string(kScheme).c_str());
    WebKitSecurityOrigin* own = webkit_security_origin_new_for_uri(std::string(kStartUri).c_str());
    GList* notifying = g_list_append(nullptr, own);
    // The start page's origin is granted notifications in advance, so the page finds them allowed
    // without asking. The last argument is the list of refused origins, here empty.
    webkit_web_context_initialize_notification_permissions(web, notifying, nullptr);
    g_list_free(notifying);
    webkit_security_origin_unref(own);
    if (host.automation) {
        webkit_web_context_set_automation_allowed(web, TRUE);
        g_signal_connect(web, "automation-started", G_CALLBACK(onAutomationStarted), &host);
    }

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // Injected at document start, so the bridge is there before the page's own scripts run, and in
    // the top frame alone, so embedded frames do not get it.
    WebKitUserScript* script =
        webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    // Connected before the handler is registered, so that no message can arrive without a
    // receiver. The part after "::" must be the name registered below.
    g_signal_connect(
        content, (std::string("script-message-with-reply-received::") + kBridgeHandlerName).c_str(),
        G_CALLBACK(onScriptMessage), &host);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content, kBridgeHandlerName, nullptr);

    WebKitSettings* settings = webkit_settings_new();
    // The interface's diagnostic log ("[DB] ...") goes to standard output.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    // A receipt sent on WhatsApp opens from a script after the bill is saved.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, TRUE);
    // The context, the content manager and the automation flag can be given only at construction,
    // hence g_object_new with properties.
    host.view = WEBKIT_WEB_VIEW(g_object_new(
        WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content, "settings",
        settings, "is-controlled-by-automation", host.automation, nullptr));
    g_object_unref(settings);
    g_object_unref(content);
    g_signal_connect(host.view, "decide-policy", G_CALLBACK(onDecidePolicy), &host);
    g_signal_connect(host.view, "permission-request", G_CALLBACK(onPermissionRequest), nullptr);
    // Gets the AppContext, not the Host: onUserMessage casts its data pointer to that type, and
    // nothing checks it.
    g_signal_connect(host.view, "user-message-received", G_CALLBACK(onUserMessage), &context);

    host.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* window = GTK_WINDOW(host.window);
    gtk_window_set_title(window, std::string(kWindowTitle).c_str());
    gtk_window_set_role(window, std::string(kWindowLabel).c_str());
    gtk_window_set_default_size(window, kWindowWidth, kWindowHeight);
    GdkGeometry limits{};
    limits.min_width = kWindowMinWidth;
    limits.min_height = kWindowMinHeight;
    // Of the geometry fields GTK reads only those named by the flag, here the minimum size.
    gtk_window_set_geometry_hints(window, nullptr, &limits, GDK_HINT_MIN_SIZE);
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    gtk_window_set_resizable(window, TRUE);
    gtk_window_set_decorated(window, TRUE);
    // The window now owns the view, so destroying the window drops it and no release is needed
    // here.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(host.view));
    g_signal_connect(host.window, "delete-event", G_CALLBACK(onDeleteEvent), &host);
    g_signal_connect(host.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    // window.close() from the page goes the same way as the close button.
    g_signal_connect_swapped(host.view, "close", G_CALLBACK(gtk_window_close), host.window);

    // Each registration has to come before the check for unhandled commands below, or startup
    // would stop there.
    registerWindowCommands(context.router, &host);
    registerDialogCommands(context.router, window);
    registerBackupCommands(context.router, window, context);
    host.printWorker = std::make_unique<PrintWorker>(PrintOptions{}, [](std::function<void()> job) {
        // Always queued for the window's loop, never run on the worker itself.
        auto* heap = new std::function<void()>(std::move(job));
        // GLib's callback takes a plain pointer, so the job is moved to the heap. The last lambda
        // deletes it when the source goes, whether or not it ran. Normal priority puts it ahead of
        // the redraws that an ordinary idle job would wait behind.
        g_idle_add_full(
            G_PRIORITY_DEFAULT,
            [](gpointer p) -> gboolean {
                (*static_cast<std::function<void()>*>(p))();
                return G_SOURCE_REMOVE;
            },
            heap, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
    });
    registerPrintCommand(context.router, *host.printWorker);
    // A command without a handler stops the start here, before the page is loaded, instead of
    // failing when the page first calls it. Only the first one is named.
    if (const auto missing = context.router.unhandled(); !missing.empty()) {
        std::cerr << "running the application failed: no handler for " << missing.front() << "\n";
        return 101;
    }

    guint instanceSource = 0;
    // A copy can hold the lock without a usable socket, shown by a negative listener; it then runs
    // without hearing later copies.
    if (instance && instance->listener() >= 0) {
        host.instance = instance;
        instanceSource = g_unix_fd_add(instance->listener(), G_IO_IN, onOtherCopy, &host);
    }
    const guint termSource = g_unix_signal_add(SIGTERM, onTerminateSignal, &host);
    const guint intSource = g_unix_signal_add(SIGINT, onTerminateSignal, &host);
    // Loaded last, when scheme, bridge, commands and signal handlers are all in place for the
    // page's first request.
    webkit_web_view_load_uri(host.view, std::string(kStartUri).c_str());
    gtk_widget_show_all(host.window);
    gtk_window_present(window);
    // Blocks until the window's "destroy" signal quits the loop.
    gtk_main();

    // These sources carry the address of the local Host, so they must be gone before it is. The id
    // is 0 when no listener was attached.
    if (instanceSource) g_source_remove(instanceSource);
    g_source_remove(termSource);
    g_source_remove(intSource);
    g_object_unref(web);
    host.printWorker.reset();
    return 0;
}

}  // namespace sv::host
