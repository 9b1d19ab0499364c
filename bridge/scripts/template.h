#pragma once
// Filling of the page script templates: `__TEMPLATE_<field>__` becomes the JSON literal form of
// the field's value, `__RAW_<field>__` the field's text as it is.

#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace kestrav::bridge {

class Template {
 public:
  explicit Template(std::string_view source) : source_(source) {}

  // Serialises the value now; throws nlohmann::json::type_error when it cannot be serialised
  // (a text that is not UTF-8).
  Template& json(std::string_view field, const nlohmann::json& value);
  Template& raw(std::string_view field, std::string text);

  // Every marker of a given field is replaced. The template is scanned once, so a value that
  // happens to contain marker text is inserted as it is and never filled again.
  std::string render() const;

 private:
  std::string_view source_;
  std::map<std::string, std::string, std::less<>> replacements_;
};

}  // namespace kestrav::bridge
