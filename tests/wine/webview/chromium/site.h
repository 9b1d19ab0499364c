#pragma once
// The pages the stand-in serves itself in place of the network, from the JSON file named by
// KESTRAV_STANDIN_SITE: {"pages": {"<address>": {"status": 200, "headers": [[name, value]...],
// "body": "...", "delay_ms": 0}}}; a page with a delay is held back that long, as a slow server
// would, so that the host can act while a navigation to it is under way. On an origin that has
// pages, a POST to /report is written to the transcript as {"event": "report", "body": <its JSON>}
// and answered 204, /echo answers with the request's body at once, and any other path is 404.

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace standin::chromium {

struct SiteAnswer {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  unsigned delay_ms = 0;
};

class Site {
 public:
  // Reads the file; an absent or broken file gives a site with no pages.
  static Site load();
  // The answer for a request, or nothing when the address is not on one of the site's origins.
  std::optional<SiteAnswer> answer(const std::string& method, const std::string& uri,
                                   const std::string& body) const;

 private:
  std::map<std::string, SiteAnswer> pages_;
  std::vector<std::string> origins_;
};

// "scheme://host[:port]" of an address, or empty.
std::string origin_of(const std::string& uri);

}  // namespace standin::chromium
