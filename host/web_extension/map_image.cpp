// Loaded into the window's web process. It gives the page window.__storvaneMapImage(resolve,
// reject), which maps storvane.sqlite from a descriptor the host passes in one message and
// resolves with its bytes as an ArrayBuffer (null when there is no file) and {writer, setAside}: an
// image of 80 MiB crosses no IPC piece by piece, as a scheme response does.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include "image_message.h"

namespace {

using sv::host::kImageMessage;
using sv::host::kImageReplyType;
using sv::host::kOwnPagePrefix;

WebKitWebExtension* extension = nullptr;

struct Call {
    guint64 pageId;
    JSCValue* resolve;
    JSCValue* reject;
    ~Call() {
        g_object_unref(resolve);
        g_object_unref(reject);
    }
};

void settle(JSCValue* callback, JSCValue* argument, JSCValue* more = nullptr) {
    JSCValue* result =
        more ? jsc_value_function_call(callback, JSC_TYPE_VALUE, argument, JSC_TYPE_VALUE, more,
                                       G_TYPE_NONE)
             : jsc_value_function_call(callback, JSC_TYPE_VALUE, argument, G_TYPE_NONE);
    if (result) g_object_unref(result);
    // A throwing callback is the page's own fault; it must not stay pending in the context.
    jsc_context_clear_exception(jsc_value_get_context(callback));
}

void fail(const Call& call, const std::string& why) {
    JSCValue* text = jsc_value_new_string(jsc_value_get_context(call.reject), why.c_str());
    settle(call.reject, text);
    g_object_unref(text);
}

// A new ArrayBuffer holding the file, or null with `why` set. The file is mapped read-only and
// copied once, in one go. The mapping itself cannot be the buffer: the web process aborts when an
// ArrayBuffer is made over memory JavaScriptCore did not allocate (its gigacage).
JSCValue* copiedImage(JSCContext* context, int fd, std::string* why) {
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        *why = std::strerror(errno);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    const std::string make = "new ArrayBuffer(" + std::to_string(size) + ")";
    JSCValue* buffer = jsc_context_evaluate(context, make.c_str(), -1);
    if (JSCException* exception = jsc_context_get_exception(context)) {
        *why =
            std::string("No room for the database file: ") + jsc_exception_get_message(exception);
        jsc_context_clear_exception(context);
        if (buffer) g_object_unref(buffer);
        return nullptr;
    }
    if (size == 0) return buffer;
    gsize room = 0;
    void* target = jsc_value_array_buffer_get_data(buffer, &room);
    if (!target || room != size) {
        *why = "No room for the database file";
        g_object_unref(buffer);
        return nullptr;
    }
    // Populated at once: every page is read straight away.
    void* data = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (data == MAP_FAILED) {
        *why = std::string("The database file could not be mapped: ") + std::strerror(errno);
        g_object_unref(buffer);
        return nullptr;
    }
    std::memcpy(target, data, size);
    munmap(data, size);
    return buffer;
}

void onReply(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<Call> call(static_cast<Call*>(data));
    GError* error = nullptr;
    WebKitUserMessage* reply =
        webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
    if (!reply) {
        fail(*call, std::string("the host did not answer: ") + (error ? error->message : ""));
        if (error) g_error_free(error);
        return;
    }
    GVariant* parameters = webkit_user_message_get_parameters(reply);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(kImageReplyType))) {
        fail(*call, "the host's answer was not understood");
        g_object_unref(reply);
        return;
    }
    guint32 status = 0;
    const gchar* reason = nullptr;
    const gchar* writer = nullptr;
    const gchar* aside = nullptr;
    g_variant_get(parameters, "(u&s&s&s)", &status, &reason, &writer, &aside);
    JSCContext* context = jsc_value_get_context(call->resolve);
    // What comes with the file: the page's writer token and the name a damaged file was kept as.
    JSCValue* info = jsc_value_new_object(context, nullptr, nullptr);
    JSCValue* writerText = jsc_value_new_string(context, writer);
    jsc_value_object_set_property(info, "writer", writerText);
    g_object_unref(writerText);
    if (aside && *aside) {
        JSCValue* asideText = jsc_value_new_string(context, aside);
        jsc_value_object_set_property(info, "setAside", asideText);
        g_object_unref(asideText);
    }
    if (status == 404) {
        JSCValue* none = jsc_value_new_null(context);
        settle(call->resolve, none, info);
        g_object_unref(none);
    } else if (status != 200) {
        fail(*call, reason && *reason ? reason : "HTTP " + std::to_string(status));
    } else {
        GUnixFDList* fds = webkit_user_message_get_fd_list(reply);
        const int fd =
            fds && g_unix_fd_list_get_length(fds) == 1 ? g_unix_fd_list_get(fds, 0, &error) : -1;
        std::string why = error ? error->message : "the host sent no file";
        if (error) g_error_free(error);
        JSCValue* buffer = fd >= 0 ? copiedImage(context, fd, &why) : nullptr;
        if (fd >= 0) close(fd);
        if (buffer) {
            settle(call->resolve, buffer, info);
            g_object_unref(buffer);
        } else {
            fail(*call, why);
        }
    }
    g_object_unref(info);
    g_object_unref(reply);
}

void mapImage(JSCValue* resolve, JSCValue* reject, gpointer data) {
    if (!jsc_value_is_function(resolve) || !jsc_value_is_function(reject)) {
        jsc_context_throw(jsc_value_get_context(resolve), "resolve and reject must be functions");
        return;
    }
    auto* call = new Call{*static_cast<guint64*>(data), JSC_VALUE(g_object_ref(resolve)),
                          JSC_VALUE(g_object_ref(reject))};
    WebKitWebPage* page = webkit_web_extension_get_page(extension, call->pageId);
    if (!page) {
        fail(*call, "the page is gone");
        delete call;
        return;
    }
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(kImageMessage, nullptr),
                                         nullptr, onReply, call);
}

void onWindowObjectCleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame,
                           gpointer) {
    // The host answers only its own page anyway; no other page is even offered the function.
    const gchar* uri = webkit_frame_get_uri(frame);
    if (!webkit_frame_is_main_frame(frame) || !uri || !g_str_has_prefix(uri, kOwnPagePrefix))
        return;
    JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
    JSCValue* window = jsc_context_get_global_object(context);
    auto* pageId = g_new(guint64, 1);
    *pageId = webkit_web_page_get_id(page);
    JSCValue* function =
        jsc_value_new_function(context, "__storvaneMapImage", G_CALLBACK(mapImage), pageId, g_free,
                               G_TYPE_NONE, 2, JSC_TYPE_VALUE, JSC_TYPE_VALUE);
    jsc_value_object_set_property(window, "__storvaneMapImage", function);
    g_object_unref(function);
    g_object_unref(window);
    g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* web) {
    extension = web;
    g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                     G_CALLBACK(onWindowObjectCleared), nullptr);
}
