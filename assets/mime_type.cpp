#include "assets/mime_type.h"

#include <optional>
#include <utility>

#include "assets/mime_sniff.h"

namespace kestrav::assets {

namespace {
constexpr std::pair<std::string_view, std::string_view> kExtensions[] = {
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"bin", "application/octet-stream"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
};
}  // namespace

std::string_view mime_type_for_extension(std::string_view path) {
  std::size_t dot = path.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const auto& [known, mime_type] : kExtensions) {
    if (extension == known)
      return mime_type;
  }
  return "text/html";
}

std::string_view mime_type_for(std::string_view path, std::string_view body) {
  if (!path.ends_with(".svg")) {
    std::optional<std::string_view> sniffed = sniff_mime_type(body);
    if (sniffed && *sniffed != "text/plain")
      return *sniffed;
  }
  return mime_type_for_extension(path);
}

}  // namespace kestrav::assets
