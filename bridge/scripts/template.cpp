#include "bridge/scripts/template.h"

#include "base/json_literal.h"

namespace kestrav::bridge {

namespace {
constexpr std::string_view kJsonPrefix = "__TEMPLATE_";
constexpr std::string_view kRawPrefix = "__RAW_";
constexpr std::string_view kMarkerEnd = "__";

std::string marker(std::string_view prefix, std::string_view field) {
  std::string text(prefix);
  text += field;
  text += kMarkerEnd;
  return text;
}

std::size_t prefix_length(std::string_view rest) {
  if (rest.starts_with(kJsonPrefix)) {
    return kJsonPrefix.size();
  }
  if (rest.starts_with(kRawPrefix)) {
    return kRawPrefix.size();
  }
  return 0;
}
}  // namespace

Template& Template::json(std::string_view field, const nlohmann::json& value) {
  replacements_.insert_or_assign(marker(kJsonPrefix, field), json_literal(value.dump()));
  return *this;
}

Template& Template::raw(std::string_view field, std::string text) {
  replacements_.insert_or_assign(marker(kRawPrefix, field), std::move(text));
  return *this;
}

std::string Template::render() const {
  std::string out;
  out.reserve(source_.size());
  std::size_t copied = 0;
  std::size_t search = 0;
  while ((search = source_.find(kMarkerEnd, search)) != std::string_view::npos) {
    const std::size_t start = search;
    const std::size_t prefix = prefix_length(source_.substr(start));
    const std::size_t end =
        prefix == 0 ? std::string_view::npos : source_.find(kMarkerEnd, start + prefix);
    if (end != std::string_view::npos) {
      const std::size_t after = end + kMarkerEnd.size();
      auto found = replacements_.find(source_.substr(start, after - start));
      if (found != replacements_.end()) {
        out.append(source_, copied, start - copied);
        out += found->second;
        copied = search = after;
        continue;
      }
    }
    search = start + 1;
  }
  out.append(source_, copied);
  return out;
}

}  // namespace kestrav::bridge
