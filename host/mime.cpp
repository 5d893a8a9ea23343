/*
 * Derives a MIME type from the file name alone: the text after the last dot is lowercased and
 * looked up in a fixed table, so the file's content plays no part.
 */
#include "mime.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace sv::host {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 22> kTypes{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"css", "text/css"},
    {"wasm", "application/wasm"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"txt", "text/plain"},
    {"csv", "text/csv"},
}};

}  // namespace

std::string_view mimeForPath(std::string_view path) {
    // Only the last segment counts, so a dot in a folder name is no extension: "/v1.2/readme" gets
    // the fallback, while "/app.min.JS" yields "js" and text/javascript.
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    std::string ext(name.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The views returned point at string literals, so they outlive `path`.
    for (const auto& [e, mime] : kTypes)
        if (e == ext) return mime;
    return "application/octet-stream";
}

// An exact match: "text/html; charset=utf-8" would not count, so callers test the bare type before
// adding a charset.
bool isHtmlMime(std::string_view mime) {
    return mime == "text/html";
}

}  // namespace sv::host
