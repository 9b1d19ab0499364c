/*
 * Tests the path from a request URI to the finished asset response: cutting the path out, trying
 * the fallbacks, and adding type, origin and policy headers. ServedPage uses the compiled assets
 * and the configured policy, while the later tests build small tables of their own to reach cases
 * such as undecodable data. A RecordingSink collects the diagnostics, which show how many
 * fallbacks a request went through.
 */
#include "assets/asset_scheme.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "assets/compiled_assets.h"
#include "configured_policy.h"
#include "test_assets.h"

namespace kestrav::assets {
namespace {

using ::testing::IsEmpty;

using testing::kConfiguredPolicy;
// The handler answers with this configured origin, not with the one a request names.
constexpr std::string_view kOrigin = "https://app.quorvel.tech";

class RecordingSink : public DiagnosticsSink {
 public:
  // Keeps a copy, since the view need not stay valid after the call.
  void debug(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

http::Request get(std::string uri) {
  return {"GET", std::move(uri), {}, {}};
}

// Lists the messages in the order in which the fallbacks are tried. A request that finds its asset
// early logs only the first ones, so some cases take single elements.
std::vector<std::string> fallbacks_for(std::string_view path) {
  std::string p(path);
  return {"Asset `" + p + "` not found; fallback to " + p + ".html",
          "Asset `" + p + "` not found; fallback to " + p + "/index.html",
          "Asset `" + p + "` not found; fallback to index.html"};
}

CspSettings configured() {
  return {std::string(kConfiguredPolicy), false};
}

TEST(AssetRequestPath, CutsQueryAndFragmentAndNeedsTheLoopbackPrefix) {
  struct Case {
    std::string_view uri, path;
  };
  // The path ends at the first "?" or "#", whichever comes first: "/a#b?c" gives "/a", and
  // "localhost?/x" leaves nothing. The scheme is compared with case, so "KESTRAV" gives an empty
  // path, as another host or scheme does.
  for (const Case& c : {
           Case{"kestrav://localhost", ""},
           Case{"kestrav://localhost/", "/"},
           Case{"kestrav://localhost/app.css?x=1#y", "/app.css"},
           Case{"kestrav://localhost/a#b?c", "/a"},
           Case{"kestrav://localhost?/x", ""},
           Case{"kestrav://localhostname/x", "name/x"},
           Case{"kestrav://other/index.html", ""},
           Case{"KESTRAV://localhost/x", ""},
           Case{"http://kestrav.localhost/x", ""},
           Case{"", ""},
       }) {
    EXPECT_EQ(asset_request_path(c.uri), c.path) << c.uri;
  }
}

class ServedPage : public ::testing::Test {
 protected:
  // Declared before the handler, which receives its address: members are built in this order and
  // destroyed in reverse.
  RecordingSink sink;
  AssetSchemeHandler handler{compiled_assets(), configured(), {}, std::string(kOrigin), &sink};
  // Needs "/index.html" among the compiled assets, because the result is dereferenced without a
  // check.
  const std::string page = *compiled_assets().get("/index.html");
  // The page's first document hash is expected at the end of script-src, so it is read from the
  // assets instead of being written out here.
  const std::string policy =
      "default-src 'self' https: wss: data: blob:; script-src 'self' 'unsafe-inline' "
      "'unsafe-eval' https: " +
      std::string(compiled_assets().csp_hashes("/index.html").document[0].source) +
      "; style-src 'self' 'unsafe-inline' https:; img-src 'self' data: blob: https: http:; "
      "connect-src 'self' https: wss: ws:; font-src 'self' data: https:; media-src 'self' "
      "https: blob:; frame-src 'self' https:";
};

TEST_F(ServedPage, EveryRequestEndsAtTheRedirectPage) {
  struct Case {
    std::string uri;
    std::vector<std::string> diagnostics;
  };
  // Percent escapes are decoded before the lookup: "%69ndex.html" is found at once with no
  // diagnostic. "%FF" is not valid UTF-8 and turns into the replacement character, the bytes EF BF
  // BD. "index" needs one fallback, whereas "app.css" goes through all three.
  const Case cases[] = {
      {"kestrav://localhost", {}},
      {"kestrav://localhost/", {}},
      {"kestrav://localhost/index.html", {}},
      {"kestrav://localhost/%69ndex.html", {}},
      {"kestrav://localhost/index", {fallbacks_for("index")[0]}},
      {"kestrav://localhost/app.css?x=1#y", fallbacks_for("app.css")},
      {"kestrav://localhost/a/../index.html", fallbacks_for("a/../index.html")},
      {"kestrav://localhost/%FF%2e", fallbacks_for("\xEF\xBF\xBD.")},
      {"kestrav://other/app.css", {}},
      // "//" loses its last "/" and then its leading one: the empty path is not "index.html".
      {"kestrav://localhost//", {fallbacks_for("")[0], fallbacks_for("")[1]}},
  };
  for (const Case& c : cases) {
    // The sink is shared by all the cases, so it is emptied before each request.
    sink.messages.clear();
    http::Response response = handler.handle(get(c.uri));
    EXPECT_EQ(response.status, 200) << c.uri;
    EXPECT_EQ(response.body, page) << c.uri;
    EXPECT_EQ(response.headers,
              (http::Headers{{"Access-Control-Allow-Origin", std::string(kOrigin)},
                             {"Content-Type", "text/html"},
                             {"Content-Security-Policy", policy}}))
        << c.uri;
    EXPECT_EQ(sink.messages, c.diagnostics) << c.uri;
  }
}

// The method, the Origin header and the body are all ignored: each request must get the same
// answer as the plain GET.
TEST_F(ServedPage, MethodHeadersAndBodyMakeNoDifference) {
  http::Response expected = handler.handle(get("kestrav://localhost/"));
  for (const char* method : {"POST", "HEAD", "OPTIONS", "DELETE"}) {
    http::Request request{
        method, "kestrav://localhost/", {{"Origin", "https://evil.example"}}, "body"};
    http::Response response = handler.handle(request);
    EXPECT_EQ(response.status, expected.status) << method;
    EXPECT_EQ(response.headers, expected.headers) << method;
    EXPECT_EQ(response.body, expected.body) << method;
  }
}

TEST(AssetScheme, FallbackChainAndWhatEachKindOfAssetGets) {
  testing::TestAssets assets;
  assets.add("/index.html", "<!DOCTYPE html>root")
      .add("/guide.html", "<p>guide")
      .add("/docs/index.html", "<p>docs \xFF")
      .add_compressed("/broken.html", {0x11})
      .add("/broken.html.html", "<p>second")
      .add("/app.js", "let a = 1;");
  RecordingSink sink;
  AssetSchemeHandler handler(assets.table(), {std::string("script-src 'self'"), false},
                             {{"X-Frame-Options", "DENY"}, {"X-Content-Type-Options", "nosniff"}},
                             "http://kestrav.localhost", &sink);
  struct Case {
    std::string_view uri, body, type;
    bool has_csp;
    std::size_t diagnostics;
  };
  // The last number counts the fallbacks logged. "/docs/" loses its slash, misses "docs" and
  // "docs.html", and is found as "docs/index.html", which makes two. The type follows the asset
  // that is served, so "missing.png" comes back as text/html.
  for (const Case& c : {
           Case{"kestrav://localhost/guide", "<p>guide", "text/html", true, 1},
           Case{"kestrav://localhost/docs/", "<p>docs \xEF\xBF\xBD", "text/html", true, 2},
           Case{"kestrav://localhost/broken.html", "<p>second", "text/html", true, 1},
           Case{"kestrav://localhost/app.js", "let a = 1;", "text/javascript", false, 0},
           Case{"kestrav://localhost/missing.png", "<!DOCTYPE html>root", "text/html", true, 3},
       }) {
    sink.messages.clear();
    http::Response response = handler.handle(get(std::string(c.uri)));
    EXPECT_EQ(response.status, 200) << c.uri;
    EXPECT_EQ(response.body, c.body) << c.uri;
    http::Headers expected = {{"X-Frame-Options", "DENY"},
                              {"X-Content-Type-Options", "nosniff"},
                              {"Access-Control-Allow-Origin", "http://kestrav.localhost"},
                              {"Content-Type", std::string(c.type)}};
    // The script gets no policy header; the documents do.
    if (c.has_csp)
      expected.append("Content-Security-Policy", "script-src 'self'");
    EXPECT_EQ(response.headers, expected) << c.uri;
    EXPECT_EQ(sink.messages.size(), c.diagnostics) << c.uri;
  }
}

TEST(AssetScheme, WithoutAPolicyDocumentsGetNoCspHeader) {
  testing::TestAssets assets;
  assets.add("/index.html", "<p>__KESTRAV_SCRIPT_NONCE__");
  AssetSchemeHandler handler(assets.table(), {}, {}, "null");
  http::Response response = handler.handle(get("kestrav://localhost/"));
  // With no policy set, the placeholder stays in the page as it was written.
  EXPECT_EQ(response.body, "<p>__KESTRAV_SCRIPT_NONCE__");
  EXPECT_EQ(response.headers, (http::Headers{{"Access-Control-Allow-Origin", "null"},
                                             {"Content-Type", "text/html"}}));
}

// The placeholder becomes a number, and the policy header has to change along with it from one
// response to the next.
TEST(AssetScheme, EveryResponseDrawsNewNonces) {
  testing::TestAssets assets;
  assets.add("/index.html", "<script nonce=\"__KESTRAV_SCRIPT_NONCE__\"></script>");
  AssetSchemeHandler handler(assets.table(), {std::string("script-src 'self'"), false}, {}, "null");
  http::Response first = handler.handle(get("kestrav://localhost/"));
  http::Response second = handler.handle(get("kestrav://localhost/"));
  EXPECT_THAT(first.body, ::testing::MatchesRegex("<script nonce=\"[0-9]+\"></script>"));
  EXPECT_NE(first.body, second.body);
  EXPECT_NE(*first.headers.find("Content-Security-Policy"),
            *second.headers.find("Content-Security-Policy"));
}

// When even index.html can't be served, the answer is a plain-text 500. The configured
// X-Frame-Options header is not on it, but the allow-origin header still is.
TEST(AssetScheme, MissingAssetIsA500WithThePath) {
  testing::TestAssets assets;
  assets.add_compressed("/index.html", {0x11});  // present but undecodable
  RecordingSink sink;
  AssetSchemeHandler handler(assets.table(), configured(), {{"X-Frame-Options", "DENY"}},
                             std::string(kOrigin), &sink);
  struct Case {
    std::string_view uri, body;
  };
  // The body names the path after cleaning: "/a%20b/?q" loses its query and last slash and is
  // decoded to "a b". An empty path is reported as index.html.
  for (const Case& c : {
           Case{"kestrav://localhost/", "asset not found: index.html"},
           Case{"kestrav://localhost/a%20b/?q", "asset not found: a b"},
           Case{"kestrav://elsewhere/x", "asset not found: index.html"},
       }) {
    http::Response response = handler.handle(get(std::string(c.uri)));
    EXPECT_EQ(response.status, 500) << c.uri;
    EXPECT_EQ(response.body, c.body) << c.uri;
    EXPECT_EQ(response.headers,
              (http::Headers{{"Content-Type", "text/plain"},
                             {"Access-Control-Allow-Origin", std::string(kOrigin)}}))
        << c.uri;
  }
  // The sink is not emptied between these cases, so this only checks that something was logged.
  EXPECT_THAT(sink.messages, ::testing::Not(IsEmpty()));
}

}  // namespace
}  // namespace kestrav::assets
