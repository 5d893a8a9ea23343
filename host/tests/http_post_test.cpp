#include "http_post.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <chrono>
#include <optional>
#include <string>

#include "test_support.h"

using namespace std::chrono_literals;

namespace sv::host {
namespace {

// What the loopback endpoint saw of one request.
struct Seen {
    std::string method;
    std::string contentType;
    std::string body;
    bool cookie = false;
    bool authorization = false;
};

// A loopback endpoint on this test's own main context: /ok echoes a fixed answer, /fail answers
// 500, /big answers `bigSize` bytes, /silent never answers.
class Endpoint {
  public:
    Endpoint() : server_(soup_server_new(nullptr, nullptr)) {
        soup_server_add_handler(server_, nullptr, onRequest, this, nullptr);
        GError* error = nullptr;
        if (!soup_server_listen_local(server_, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
            ADD_FAILURE() << error->message;
            g_error_free(error);
            return;
        }
        GSList* uris = soup_server_get_uris(server_);
        port_ = g_uri_get_port(static_cast<GUri*>(uris->data));
        g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));
    }
    ~Endpoint() {
        soup_server_disconnect(server_);
        g_object_unref(server_);
    }
    Endpoint(const Endpoint&) = delete;
    Endpoint& operator=(const Endpoint&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int port() const { return port_; }

    int requests = 0;
    Seen seen;
    std::size_t bigSize = 0;

  private:
    static void onRequest(SoupServer*, SoupServerMessage* msg, const char* path, GHashTable*,
                          gpointer data) {
        auto* self = static_cast<Endpoint*>(data);
        ++self->requests;
        SoupMessageHeaders* headers = soup_server_message_get_request_headers(msg);
        const char* type = soup_message_headers_get_one(headers, "Content-Type");
        SoupMessageBody* body = soup_server_message_get_request_body(msg);
        self->seen = {soup_server_message_get_method(msg), type ? type : "",
                      std::string(body->data, static_cast<std::size_t>(body->length)),
                      soup_message_headers_get_one(headers, "Cookie") != nullptr,
                      soup_message_headers_get_one(headers, "Authorization") != nullptr};
        const std::string route(path);
        if (route == "/silent") {
            soup_server_message_pause(msg);
            return;
        }
        std::string answer = R"({"recommendations":["Toor Dal 1kg"]})";
        guint status = SOUP_STATUS_OK;
        if (route == "/fail") {
            status = SOUP_STATUS_INTERNAL_SERVER_ERROR;
            answer = "boom";
        } else if (route == "/big") {
            answer.assign(self->bigSize, 'x');
        }
        // A cookie the caller must not keep or send back.
        soup_message_headers_append(soup_server_message_get_response_headers(msg), "Set-Cookie",
                                    "session=secret; Path=/");
        soup_server_message_set_status(msg, status, nullptr);
        soup_server_message_set_response(msg, "application/json", SOUP_MEMORY_COPY, answer.data(),
                                         answer.size());
    }

    SoupServer* server_;
    int port_ = 0;
};

// A main context of the test's own, the thread default while it lives.
class OwnContext {
  public:
    OwnContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
    ~OwnContext() {
        drain();
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }
    OwnContext(const OwnContext&) = delete;
    OwnContext& operator=(const OwnContext&) = delete;

    GMainContext* get() const { return context_; }
    void drain() const {
        while (g_main_context_iteration(context_, FALSE)) {
        }
    }

  private:
    GMainContext* context_;
};

class HttpPost : public ::testing::Test {
  protected:
    // Runs this thread's loop until the answer arrives (or a generous limit passes).
    CommandResult post(const std::string& url, const std::string& body,
                       HttpPostOptions options = {}) {
        std::optional<CommandResult> result;
        postJson(url, body, options, [&](CommandResult r) { result = std::move(r); });
        // The request never waits on the caller's thread: nothing is answered before the loop
        // runs.
        EXPECT_FALSE(result.has_value());
        const auto limit = std::chrono::steady_clock::now() + 20s;
        while (!result && std::chrono::steady_clock::now() < limit)
            g_main_context_iteration(context_.get(), TRUE);
        return result ? *result : CommandResult::failure("<no answer>");
    }

    OwnContext context_;
    Endpoint endpoint_;  // made on the context above, and gone before it
};

TEST_F(HttpPost, AnswersTheStatusAndBodyOfA200AndA500) {
    const std::string request = R"({"customer_id":99,"recent_purchases":["Sugar 1kg"]})";
    const auto ok = post(endpoint_.url("/ok"), request);
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(ok.value,
              json::parse(R"({"status":200,"body":"{\"recommendations\":[\"Toor Dal 1kg\"]}"})"));
    EXPECT_EQ(endpoint_.seen.method, "POST");
    EXPECT_EQ(endpoint_.seen.contentType, "application/json");
    EXPECT_EQ(endpoint_.seen.body, request);

    const auto failed = post(endpoint_.url("/fail"), request);
    ASSERT_TRUE(failed.ok) << failed.error;
    EXPECT_EQ(failed.value, json::parse(R"({"status":500,"body":"boom"})"));
    // The cookie set by the first answer was not kept.
    EXPECT_FALSE(endpoint_.seen.cookie);
    EXPECT_FALSE(endpoint_.seen.authorization);
    EXPECT_EQ(endpoint_.requests, 2);
}

TEST_F(HttpPost, RefusesAnythingButAPlainWebAddressWithoutARequest) {
    CommandRouter router;
    registerRecommendationCommand(router);
    const std::string port = std::to_string(endpoint_.port());
    const std::pair<std::string, std::string> cases[] = {
        {"file:///etc/passwd", "Only http and https addresses can be used, not file:"},
        {"ftp://127.0.0.1:" + port + "/ok", "Only http and https addresses can be used, not ftp:"},
        {"javascript:alert(1)", "Only http and https addresses can be used, not javascript:"},
        {"not a url", "Not a web address: not a url"},
        {"", "Not a web address: "},
        {"http:///ok", "The address has no host: http:///ok"},
        {"http://shop:pin@127.0.0.1:" + port + "/ok", "The address must not carry a user name"},
    };
    for (const auto& [url, error] : cases) {
        SCOPED_TRACE(url);
        // Answered at once, so the synchronous helper sees it.
        const auto result =
            test::call(router, "post_recommendation_request", {{"url", url}, {"body", "{}"}});
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, error);
    }
    EXPECT_EQ(
        test::call(router, "post_recommendation_request", {{"url", endpoint_.url("/ok")}}).error,
        "Missing argument: body");
    EXPECT_EQ(test::call(router, "post_recommendation_request",
                         {{"url", endpoint_.url("/ok")}, {"body", json::object()}})
                  .error,
              "Argument body must be a string");
    context_.drain();
    EXPECT_EQ(endpoint_.requests, 0);
}

TEST_F(HttpPost, AnEndpointThatNeverAnswersFailsAfterTheTimeout) {
    const auto started = std::chrono::steady_clock::now();
    const auto result = post(endpoint_.url("/silent"), "{}", {300ms, 256 * 1024});
    EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "No answer within 300 ms");
    EXPECT_EQ(endpoint_.requests, 1);
}

TEST_F(HttpPost, AnAnswerOverTheLimitIsAFailure) {
    const HttpPostOptions small{5000ms, 1000};
    struct Case {
        std::size_t size;
        bool ok;
    };
    for (const auto& c : {Case{1000, true}, Case{1001, false}, Case{200 * 1000, false}}) {
        SCOPED_TRACE(c.size);
        endpoint_.bigSize = c.size;
        const auto result = post(endpoint_.url("/big"), "{}", small);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        if (c.ok)
            EXPECT_EQ(result.value["body"].get<std::string>().size(), c.size);
        else
            EXPECT_EQ(result.error, "The answer is larger than 1000 bytes");
    }
}

TEST_F(HttpPost, ANetworkFailureIsAFailure) {
    // Nothing listens on the port of an endpoint that has gone.
    std::string url;
    {
        Endpoint gone;
        url = gone.url("/ok");
    }
    const auto result = post(url, "{}");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());
}

}  // namespace
}  // namespace sv::host
