/*
 * Sends one JSON POST through libsoup and delivers the answer by callback, as a chain of
 * asynchronous steps. `postJson` checks the address, builds a heap-allocated exchange, starts its
 * timer and sends; `onSent` takes the response stream, and `onRead` and `readMore` alternate until
 * the stream ends. Each route after sending ends in `finish`, which frees the exchange and answers
 * once. A timeout does not answer by itself: it cancels the pending step, whose callback then
 * reports the failure.
 */
#include "http_post.h"

#include <libsoup/soup.h>

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace sv::host {
namespace {

constexpr gsize kReadChunk = 16 * 1024;

struct UriDeleter {
    void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

// Either `uri` or `refusal` is set, never both; the caller tests `refusal` first.
struct Parsed {
    UriPtr uri;
    std::optional<std::string> refusal;
};

Parsed parseAddress(std::string_view url) {
    const std::string text(url);
    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return {nullptr, "Not a web address: " + text};
    // Owned from here on, so the refusals below free it too.
    UriPtr owned(uri);
    const std::string scheme = g_uri_get_scheme(uri);
    if (scheme != "http" && scheme != "https")
        return {nullptr, "Only http and https addresses can be used, not " + scheme + ":"};
    const char* host = g_uri_get_host(uri);
    if (!host || !*host) return {nullptr, "The address has no host: " + text};
    // A browser refuses these too; the endpoint gets no credentials of any kind.
    if (g_uri_get_userinfo(uri)) return {nullptr, "The address must not carry a user name"};
    return {std::move(owned), std::nullopt};
}

// One request in flight; it owns everything until its single answer has been given.
struct Exchange {
    Respond respond;
    std::size_t maxBody = 0;
    long long timeoutMs = 0;
    SoupSession* session = nullptr;
    SoupMessage* message = nullptr;
    // Shared by the send and the reads, so one cancel stops whichever step is pending.
    GCancellable* cancellable = g_cancellable_new();
    GSource* timer = nullptr;
    GInputStream* stream = nullptr;
    // Lets `fail` replace the generic cancellation text with one that names the time limit.
    bool timedOut = false;
    std::string received;

    ~Exchange() {
        // A timer still attached holds a raw pointer to this object, so it must be destroyed
        // before the memory goes.
        if (timer) {
            g_source_destroy(timer);
            g_source_unref(timer);
        }
        if (stream) {
            // An answer cut short (too large) still has its connection to close; the session
            // stays alive until that is done.
            g_input_stream_close_async(
                stream, G_PRIORITY_DEFAULT, nullptr,
                [](GObject*, GAsyncResult*, gpointer session) { g_object_unref(session); },
                g_object_ref(session));
            g_object_unref(stream);
        }
        g_object_unref(cancellable);
        if (message) g_object_unref(message);
        if (session) g_object_unref(session);
    }
};

// The responder is moved out before the delete, so the exchange and its timer are gone by the time
// the responder runs. Callers must not touch `exchange` afterwards.
void finish(Exchange* exchange, CommandResult result) {
    Respond respond = std::move(exchange->respond);
    delete exchange;
    respond(std::move(result));
}

// Takes ownership of `error`, which may be null.
void fail(Exchange* exchange, GError* error) {
    std::string text = exchange->timedOut
                           ? "No answer within " + std::to_string(exchange->timeoutMs) + " ms"
                           : std::string(error ? error->message : "Request failed");
    if (error) g_error_free(error);
    finish(exchange, CommandResult::failure(std::move(text)));
}

void readMore(Exchange* exchange);

void onRead(GObject* source, GAsyncResult* result, gpointer data) {
    auto* exchange = static_cast<Exchange*>(data);
    GError* error = nullptr;
    GBytes* bytes = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
    if (!bytes) return fail(exchange, error);
    gsize size = 0;
    const auto* chunk = static_cast<const char*>(g_bytes_get_data(bytes, &size));
    if (size > 0) exchange->received.append(chunk, size);
    g_bytes_unref(bytes);
    // Checked after each chunk, so at most one chunk beyond the limit is held in memory. With a
    // limit of 262144, exactly that many bytes pass and 262145 fail.
    if (exchange->received.size() > exchange->maxBody)
        return finish(exchange,
                      CommandResult::failure("The answer is larger than " +
                                             std::to_string(exchange->maxBody) + " bytes"));
    // A chunk of size 0 marks the end of the stream.
    if (size > 0) return readMore(exchange);

    // Cleared so that the destructor skips its asynchronous close, which is meant for answers cut
    // short.
    g_object_unref(exchange->stream);
    exchange->stream = nullptr;
    const int status = static_cast<int>(soup_message_get_status(exchange->message));
    json answer = {{"status", status}, {"body", std::move(exchange->received)}};
    finish(exchange, CommandResult::success(std::move(answer)));
}

void readMore(Exchange* exchange) {
    g_input_stream_read_bytes_async(exchange->stream, kReadChunk, G_PRIORITY_DEFAULT,
                                    exchange->cancellable, onRead, exchange);
}

void onSent(GObject* source, GAsyncResult* result, gpointer data) {
    auto* exchange = static_cast<Exchange*>(data);
    GError* error = nullptr;
    exchange->stream = soup_session_send_finish(SOUP_SESSION(source), result, &error);
    if (!exchange->stream) return fail(exchange, error);
    readMore(exchange);
}

gboolean onTimeout(gpointer data) {
    auto* exchange = static_cast<Exchange*>(data);
    exchange->timedOut = true;
    // The pending step then fails as cancelled and answers; the source is gone after this.
    g_source_unref(exchange->timer);
    // With the pointer cleared, the destructor does not release the same source a second time.
    exchange->timer = nullptr;
    g_cancellable_cancel(exchange->cancellable);
    return G_SOURCE_REMOVE;
}

}  // namespace

void postJson(const std::string& url, const std::string& body, const HttpPostOptions& options,
              Respond respond) {
    Parsed parsed = parseAddress(url);
    if (parsed.refusal) return respond(CommandResult::failure(std::move(*parsed.refusal)));

    auto* exchange = new Exchange;
    exchange->respond = std::move(respond);
    exchange->maxBody = options.maxBodyBytes;
    exchange->timeoutMs = options.timeout.count();
    // A session per request: no cookie jar, and no authentication manager, so the endpoint
    // can neither set nor ask for anything that outlives the call.
    exchange->session = soup_session_new();
    soup_session_remove_feature_by_type(exchange->session, SOUP_TYPE_AUTH_MANAGER);
    exchange->message = soup_message_new_from_uri(SOUP_METHOD_POST, parsed.uri.get());
    // g_bytes_new copies the body, so the caller's string need not outlive this call.
    GBytes* bytes = g_bytes_new(body.data(), body.size());
    soup_message_set_request_body_from_bytes(exchange->message, "application/json", bytes);
    g_bytes_unref(bytes);

    // On the caller's context, like the request itself, so the test loop and the window alike
    // see it fire.
    exchange->timer = g_timeout_source_new(static_cast<guint>(options.timeout.count()));
    g_source_set_callback(exchange->timer, onTimeout, exchange, nullptr);
    GMainContext* context = g_main_context_ref_thread_default();
    // The context takes its own reference; the one from creation stays with the exchange for its
    // destructor or `onTimeout` to drop.
    g_source_attach(exchange->timer, context);
    g_main_context_unref(context);

    // From here on the callbacks own the exchange, and `finish` is what deletes it.
    soup_session_send_async(exchange->session, exchange->message, G_PRIORITY_DEFAULT,
                            exchange->cancellable, onSent, exchange);
}

void registerRecommendationCommand(CommandRouter& router, HttpPostOptions options) {
    router.add("post_recommendation_request", [options](const json& args, Respond respond) {
        const std::string& url = requireString(args, "url");
        const std::string& body = requireString(args, "body");
        postJson(url, body, options, std::move(respond));
    });
}

}  // namespace sv::host
