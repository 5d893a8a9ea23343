/*
 * Turns a request path into a complete response: the path is resolved to an embedded file, which
 * is unpacked and given its headers. Unknown paths fall back to the entry page, so a 404 arises
 * only when the table has no "/index.html".
 */
#include "scheme.h"

#include "mime.h"

namespace sv::host {

const EmbeddedResource* lookupResource(const ResourceTable& table, std::string_view requestPath) {
    // "/help/" becomes "/help", then tries "/help", "/help.html" and "/help/index.html"; "/"
    // becomes empty and goes straight to the entry page.
    std::string path(requestPath);
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (!path.empty() && path.front() != '/') path.insert(0, "/");
    if (path.empty()) return table.find("/index.html");
    for (const std::string& candidate : {path, path + ".html", path + "/index.html"})
        if (const auto* found = table.find(candidate)) return found;
    return table.find("/index.html");
}

std::string contentSecurityPolicy(std::string_view ratesOrigin) {
    std::string connect = "connect-src 'self'";
    // With no rates origin, the page may connect only to its own origin.
    if (!ratesOrigin.empty()) connect += " " + std::string(ratesOrigin);
    // The hash admits the one inline script a hidden print frame runs (ui/src/platform/print.ts).
    return "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' "
           "'sha256-3zO7ERQ2s5+geBfXpuofsmrEtEQpetvX4D+d6WcZ+To='; style-src 'self' "
           "'unsafe-inline'; img-src 'self' data: blob:; " +
           connect + "; font-src 'self' data:";
}

// An exception from decompress on a damaged file passes through to the caller.
SchemeResponse serveResource(const ResourceTable& table, std::string_view requestPath,
                             const std::string& csp) {
    SchemeResponse response;
    const auto* resource = lookupResource(table, requestPath);
    if (!resource) {
        response.status = 404;
        response.mime = "text/plain";
        response.body = "Not found";
    } else {
        response.mime = resource->mime;
        response.body = decompress(*resource);
    }
    // Text without a declared charset would be decoded as Latin-1; everything we build is UTF-8.
    const bool text = response.mime.rfind("text/", 0) == 0;
    // The charset goes only into the header; `response.mime` stays bare, which the HTML test below
    // relies on.
    response.headers.emplace_back("Content-Type",
                                  text ? response.mime + "; charset=utf-8" : response.mime);
    if (isHtmlMime(response.mime)) response.headers.emplace_back("Content-Security-Policy", csp);
    return response;
}

}  // namespace sv::host
