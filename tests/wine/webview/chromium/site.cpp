#include "tests/wine/webview/chromium/site.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/wine/webview/transcript.h"

namespace standin::chromium {

std::string origin_of(const std::string& uri) {
  const std::size_t scheme_end = uri.find("://");
  if (scheme_end == std::string::npos) {
    return {};
  }
  const std::size_t path = uri.find_first_of("/?#", scheme_end + 3);
  return uri.substr(0, path);
}

Site Site::load() {
  Site site;
  const wchar_t* path = _wgetenv(L"KESTRAV_STANDIN_SITE");
  if (path == nullptr) {
    return site;
  }
  std::ifstream file(path, std::ios::binary);
  const nlohmann::json description = nlohmann::json::parse(file, nullptr, false);
  if (!description.is_object() || !description.contains("pages")) {
    record({{"error", "the site file is not an object with pages"}});
    return site;
  }
  for (const auto& [address, page] : description["pages"].items()) {
    SiteAnswer answer;
    answer.status = page.value("status", 200);
    answer.body = page.value("body", "");
    answer.delay_ms = page.value("delay_ms", 0U);
    for (const auto& header : page.value("headers", nlohmann::json::array())) {
      answer.headers.emplace_back(header.at(0).get<std::string>(), header.at(1).get<std::string>());
    }
    site.pages_.emplace(address, std::move(answer));
    const std::string origin = origin_of(address);
    if (std::find(site.origins_.begin(), site.origins_.end(), origin) == site.origins_.end()) {
      site.origins_.push_back(origin);
    }
  }
  return site;
}

std::optional<SiteAnswer> Site::answer(const std::string& method, const std::string& uri,
                                       const std::string& body) const {
  const std::string origin = origin_of(uri);
  if (std::find(origins_.begin(), origins_.end(), origin) == origins_.end()) {
    return std::nullopt;
  }
  const std::string address = uri.substr(0, uri.find('#'));
  const std::string path = address.substr(origin.size());
  const std::vector<std::pair<std::string, std::string>> cors = {
      {"Access-Control-Allow-Origin", "*"}, {"Cache-Control", "no-store"}};
  if (method == "POST" && path == "/report") {
    const nlohmann::json report = nlohmann::json::parse(body, nullptr, false);
    record({{"event", "report"},
            {"origin", origin},
            {"body", report.is_discarded() ? nlohmann::json(body) : report}});
    return SiteAnswer{204, cors, {}};
  }
  if (path == "/echo") {
    return SiteAnswer{200, cors, body};
  }
  if (const auto page = pages_.find(address); page != pages_.end()) {
    return page->second;
  }
  return SiteAnswer{404, cors, "not found"};
}

}  // namespace standin::chromium
