/*
 * Checks how the embedded web files are found, unpacked and answered with their headers. Most
 * tests take the table from fixtureResources(), pass it to lookupResource or serveResource, and
 * compare the outcome with literals or with the same file read from the fixture folder. kPolicy
 * has two roles: input for the serving tests and expected output for contentSecurityPolicy. The
 * last test uses the same table to show that a context is refused when the table is empty.
 */
#include "scheme.h"

#include <gtest/gtest.h>

#include "context.h"
#include "mime.h"
#include "test_support.h"

namespace sv::host {
// Declared by hand, so name, namespace and return type must match the definition the test links
// against.
ResourceTable fixtureResources();
}

namespace sv::host {
namespace {

using test::readText;

// Compared byte for byte with what contentSecurityPolicy builds, so the spaces at the ends of the
// joined literals count.
const std::string kPolicy =
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' "
    "'sha256-3zO7ERQ2s5+geBfXpuofsmrEtEQpetvX4D+d6WcZ+To='; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; connect-src 'self' https://rates.example; font-src 'self' data:";

// Joined without a separator, so relative must start with a slash, as the resource paths do.
std::string fixture(const std::string& relative) {
    return readText(std::string(HOST_FIXTURE_WEB) + relative);
}

TEST(Scheme, EveryFixtureFileIsEmbeddedAndComesBackIntact) {
    const auto table = fixtureResources();
    // Without this check an empty table would pass, since the loop below would compare nothing.
    // Adding or removing a fixture file means changing the number.
    ASSERT_EQ(table.size(), 7u);
    for (const auto& resource : table) {
        SCOPED_TRACE(resource.path);
        EXPECT_EQ(decompress(resource), fixture(resource.path));
    }
}

TEST(Scheme, RequestPathsFallBackToHtmlThenIndexThenEntryPage) {
    struct Case {
        const char* request;
        const char* served;
    };
    const Case cases[] = {
        {"", "/index.html"},
        {"/", "/index.html"},
        {"/index.html", "/index.html"},
        {"/app.js", "/app.js"},
        {"/guide", "/guide.html"},      // path + ".html"
        {"/docs", "/docs/index.html"},  // path + "/index.html"
        {"/docs/", "/docs/index.html"},
        {"/made/up/path", "/index.html"},  // anything else is the entry page
        {"/../../etc/passwd", "/index.html"},
        {"/app.js/", "/app.js"},
    };
    const auto table = fixtureResources();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const auto* found = lookupResource(table, c.request);
        // Fatal on purpose, because the next line dereferences the pointer.
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->path, c.served);
    }
}

TEST(Scheme, MadeUpPathIsAnsweredWithTheEntryPageAndItsPolicy) {
    const auto response = serveResource(fixtureResources(), "/no/such/screen", kPolicy);
    // An unknown path is a success, not a 404, so a reload on a screen address of the page still
    // loads the application.
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, fixture("/index.html"));
    // The mime field is the bare type; the charset appears in the Content-Type header alone.
    EXPECT_EQ(response.mime, "text/html");
    const decltype(response.headers) expected{{"Content-Type", "text/html; charset=utf-8"},
                                              {"Content-Security-Policy", kPolicy}};
    EXPECT_EQ(response.headers, expected);
}

TEST(Scheme, OnlyHtmlCarriesThePolicyAndEveryResponseItsType) {
    struct Case {
        const char* request;
        const char* contentType;
        bool policy;
    };
    const Case cases[] = {
        {"/index.html", "text/html; charset=utf-8", true},
        {"/guide", "text/html; charset=utf-8", true},
        {"/docs/index.html", "text/html; charset=utf-8", true},
        {"/answer.wasm", "application/wasm", false},
        {"/app.js", "text/javascript; charset=utf-8", false},
        {"/style.css", "text/css; charset=utf-8", false},
        {"/icon.svg", "image/svg+xml", false},
    };
    const auto table = fixtureResources();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        const auto response = serveResource(table, c.request, kPolicy);
        std::map<std::string, std::string> headers(response.headers.begin(),
                                                   response.headers.end());
        EXPECT_EQ(headers["Content-Type"], c.contentType);
        // Counted before the policy is read with operator[], which would insert an empty entry and
        // make the count 1 for every response.
        EXPECT_EQ(headers.count("Content-Security-Policy"), c.policy ? 1u : 0u);
        if (c.policy) {
            EXPECT_EQ(headers["Content-Security-Policy"], kPolicy);
        }
    }
}

TEST(Scheme, PolicyListsTheDirectivesInTheirOrderWithTheRatesOrigin) {
    EXPECT_EQ(contentSecurityPolicy("https://rates.example"), kPolicy);
    // A second origin shows that the argument ends up in connect-src while the other directives
    // stay as they are.
    EXPECT_EQ(contentSecurityPolicy("https://open.er-api.com"),
              "default-src 'self'; script-src 'self' 'wasm-unsafe-eval' "
              "'sha256-3zO7ERQ2s5+geBfXpuofsmrEtEQpetvX4D+d6WcZ+To='; style-src 'self' "
              "'unsafe-inline'; img-src 'self' data: blob:; connect-src 'self' "
              "https://open.er-api.com; font-src 'self' data:");
}

TEST(Scheme, MimeTypesByExtension) {
    // "/logo.JPEG" shows that case is ignored, and "/dir.d/file" that a dot in a folder name is
    // not taken for an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/core.wasm", "application/wasm"},
        {"/assets/index-Ab1.js", "text/javascript"},
        {"/x.mjs", "text/javascript"},
        {"/index.html", "text/html"},
        {"/a.css", "text/css"},
        {"/icons.svg", "image/svg+xml"},
        {"/logo.jpg", "image/jpeg"},
        {"/logo.JPEG", "image/jpeg"},
        {"/p.png", "image/png"},
        {"/d.json", "application/json"},
        {"/favicon.ico", "image/x-icon"},
        {"/f.woff2", "font/woff2"},
        {"/README", "application/octet-stream"},
        {"/dir.d/file", "application/octet-stream"},
    };
    for (const auto& [path, mime] : cases) EXPECT_EQ(mimeForPath(path), mime) << path;
}

TEST(Scheme, DamagedStreamIsRefusedNotServed) {
    // The length is given because the data holds a zero byte: three escaped bytes and the seven
    // letters of "garbage" make 10.
    const EmbeddedResource broken{"/x.js", "text/javascript", "\x1b\x03\x00garbage", 10, 4};
    EXPECT_THROW(decompress(broken), std::runtime_error);
}

TEST(Context, RefusesToBuildWithoutAnEntryPage) {
    AppDirs dirs = AppDirs::fromEnvironment({{"HOME", "/home/someone"}});
    EXPECT_THROW(buildAppContext(ResourceTable(), dirs), std::runtime_error);
    // The same folders work with a filled table, so the refusal above comes from the empty table.
    EXPECT_NO_THROW(buildAppContext(fixtureResources(), dirs));
}

}  // namespace
}  // namespace sv::host
