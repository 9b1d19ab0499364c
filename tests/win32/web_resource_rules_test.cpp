#include "shell/win32/web_resource_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrav::win32 {
namespace {

TEST(WebResourceFilter, MatchesTheSchemesHttpFormWithAnyHost) {
  EXPECT_EQ(web_resource_filter("kestrav", false), "http://kestrav.*");
  EXPECT_EQ(web_resource_filter("ipc", false), "http://ipc.*");
  EXPECT_EQ(web_resource_filter("ipc", true), "https://ipc.*");
}

TEST(InterceptedScheme, PicksTheSchemeWhoseHttpFormBeginsTheAddress) {
  const std::vector<std::string> schemes = {"kestrav", "ipc"};
  struct Case {
    const char* uri;
    bool https;
    std::optional<std::string> scheme;
  };
  const Case cases[] = {
      {"http://kestrav.localhost/index.html", false, "kestrav"},
      {"http://ipc.localhost/plugin%3Awindow%7Ctitle", false, "ipc"},
      {"http://ipc.other/x", false, "ipc"},
      {"https://ipc.localhost/x", true, "ipc"},
      // The dot ends the scheme name: a longer host is someone else's.
      {"http://ipcx.localhost/x", false, std::nullopt},
      {"http://kestravx.localhost/", false, std::nullopt},
      {"https://ipc.localhost/x", false, std::nullopt},
      {"http://ipc.localhost/x", true, std::nullopt},
      {"https://app.quorvel.tech/", false, std::nullopt},
      {"", false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(intercepted_scheme(c.uri, schemes, c.https), c.scheme) << c.uri;
  }
}

TEST(RewriteInterceptedUri, TurnsTheHttpFormIntoTheSchemeForm) {
  struct Case {
    const char* uri;
    const char* scheme;
    bool https;
    const char* rewritten;
  };
  const Case cases[] = {
      {"http://kestrav.localhost/", "kestrav", false, "kestrav://localhost/"},
      {"http://kestrav.localhost/a/b.html?x=1#f", "kestrav", false,
       "kestrav://localhost/a/b.html?x=1#f"},
      {"http://ipc.localhost/plugin%3Awindow%7Ctitle", "ipc", false,
       "ipc://localhost/plugin%3Awindow%7Ctitle"},
      {"https://ipc.localhost/x", "ipc", true, "ipc://localhost/x"},
      // Another host name keeps it: the handler decides what that means.
      {"http://kestrav.example/x", "kestrav", false, "kestrav://example/x"},
      // Not the scheme's form: unchanged.
      {"http://ipc.localhost/x", "kestrav", false, "http://ipc.localhost/x"},
      {"http://ipc.localhost/x", "ipc", true, "http://ipc.localhost/x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rewrite_intercepted_uri(c.uri, c.scheme, c.https), c.rewritten) << c.uri;
  }
}

TEST(BodyDeclared, ALengthOrATypeOtherThanBytesSaysTheRequestHasABody) {
  struct Case {
    http::Headers headers;
    bool declared;
  };
  const Case cases[] = {
      {{}, false},
      {{{"Content-Length", "12"}}, true},
      {{{"Content-Length", "10"}}, true},
      {{{"Content-Length", "0"}}, false},
      {{{"Content-Length", "00"}, {"Content-Type", "application/json"}}, false},
      {{{"Content-Length", "x"}}, true},
      {{{"content-type", "application/json"}}, true},
      {{{"Content-Type", "text/plain;charset=UTF-8"}}, true},
      // An empty byte payload comes like this: its type, no length, no stream.
      {{{"Content-Type", "application/octet-stream"}}, false},
      {{{"Content-Type", " Application/Octet-Stream ; x=1"}}, false},
      {{{"Content-Type", "application/octet-stream"}, {"Content-Length", "3"}}, true},
      {{{"Kestrav-Callback", "1"}}, false},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(body_declared(cases[i].headers), cases[i].declared) << "case " << i;
  }
}

TEST(ResponseHeaderBlock, JoinsHeadersInOrderWithCrlf) {
  const http::Headers headers = {
      {"Content-Type", "text/html"},
      {"Access-Control-Allow-Origin", "http://kestrav.localhost"},
      {"Kestrav-Response", "ok"},
  };
  EXPECT_EQ(response_header_block(headers),
            "Content-Type: text/html\r\nAccess-Control-Allow-Origin: "
            "http://kestrav.localhost\r\nKestrav-Response: ok");
  EXPECT_EQ(response_header_block({}), "");
}

TEST(ReasonPhrase, NamesTheCommonStatusCodes) {
  EXPECT_EQ(reason_phrase(200), "OK");
  EXPECT_EQ(reason_phrase(404), "Not Found");
  EXPECT_EQ(reason_phrase(500), "Internal Server Error");
  EXPECT_EQ(reason_phrase(299), "");
}

}  // namespace
}  // namespace kestrav::win32
