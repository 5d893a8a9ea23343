// post_recommendation_request: the shop types its recommendation endpoint into the settings, so
// the page's content-security policy cannot name it; the host makes that one kind of request
// instead. Plain web addresses only, no cookies or credentials, bounded in time and size.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "bridge.h"

namespace sv::host {

struct HttpPostOptions {
    std::chrono::milliseconds timeout{5000};  // for the whole exchange, body included
    std::size_t maxBodyBytes = 256 * 1024;
};

// POSTs `body` as application/json and answers {status, body} through `respond` on the calling
// thread's main context once the whole answer is read; any HTTP status is an answer. An address
// that is not http(s), has no host or carries a user name is refused at once, before any request; a
// network failure, the timeout or a body over the limit is a failure. Never waits: the caller's
// loop must run for the answer to come.
void postJson(const std::string& url, const std::string& body, const HttpPostOptions& options,
              Respond respond);

// post_recommendation_request {url, body}.
void registerRecommendationCommand(CommandRouter& router, HttpPostOptions options = {});

}  // namespace sv::host
