#include "assets/csp.h"

#include <algorithm>

namespace kestrav::assets {

namespace {

std::string_view trim(std::string_view text) {
  constexpr std::string_view kWhitespace = " \t\n\f\r";
  std::size_t start = text.find_first_not_of(kWhitespace);
  if (start == std::string_view::npos)
    return {};
  return text.substr(start, text.find_last_not_of(kWhitespace) - start + 1);
}

std::vector<std::string> split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  for (;;) {
    std::size_t end = text.find(separator);
    parts.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos)
      return parts;
    text.remove_prefix(end + 1);
  }
}

bool modifies(const CspModificationSwitch& disable_modification, std::string_view directive) {
  if (const bool* all = std::get_if<bool>(&disable_modification))
    return !*all;
  const auto& names = std::get<std::vector<std::string>>(disable_modification);
  return std::find(names.begin(), names.end(), directive) == names.end();
}

// Replaces every marker by a fresh nonce of its own; returns the nonces in document order.
std::vector<std::uint64_t> replace_markers(std::string& document, std::string_view marker,
                                           const NonceSource& next_nonce) {
  std::vector<std::uint64_t> nonces;
  for (std::size_t at = document.find(marker); at != std::string::npos;
       at = document.find(marker, at)) {
    nonces.push_back(next_nonce());
    std::string text = std::to_string(nonces.back());
    document.replace(at, marker.size(), text);
    at += text.size();
  }
  return nonces;
}

struct ModifiedDirective {
  std::string_view name;
  std::string_view marker;
  CspHashKind kind;
};

constexpr ModifiedDirective kModifiedDirectives[] = {
    {"script-src", kScriptNonceMarker, CspHashKind::script},
    {"style-src", kStyleNonceMarker, CspHashKind::style},
};

}  // namespace

CspDirectives parse_csp(std::string_view policy) {
  CspDirectives directives;
  for (const std::string& piece : split(policy, ';')) {
    std::string_view trimmed = trim(piece);
    if (trimmed.empty())
      continue;
    std::vector<std::string> tokens = split(trimmed, ' ');
    CspDirective directive{std::move(tokens.front()), {}};
    directive.sources.assign(std::make_move_iterator(tokens.begin() + 1),
                             std::make_move_iterator(tokens.end()));
    auto same = std::find_if(directives.begin(), directives.end(),
                             [&](const CspDirective& d) { return d.name == directive.name; });
    if (same != directives.end())
      *same = std::move(directive);
    else
      directives.push_back(std::move(directive));
  }
  return directives;
}

std::string render_csp(const CspDirectives& directives) {
  std::string header;
  for (const CspDirective& directive : directives) {
    if (!header.empty())
      header += "; ";
    header += directive.name;
    header += ' ';
    for (std::size_t i = 0; i < directive.sources.size(); ++i) {
      if (i > 0)
        header += ' ';
      header += directive.sources[i];
    }
  }
  return header;
}

CspDocument apply_csp(std::string document, CspDirectives directives, CspHashes hashes,
                      const CspModificationSwitch& disable_modification,
                      const NonceSource& next_nonce) {
  for (const ModifiedDirective& target : kModifiedDirectives) {
    if (!modifies(disable_modification, target.name))
      continue;
    std::vector<std::uint64_t> nonces = replace_markers(document, target.marker, next_nonce);
    std::vector<std::string_view> hash_sources;
    for (std::span<const CspHash> list : {hashes.global, hashes.document}) {
      for (const CspHash& hash : list) {
        if (hash.kind == target.kind)
          hash_sources.push_back(hash.source);
      }
    }
    if (nonces.empty() && hash_sources.empty())
      continue;
    auto found = std::find_if(directives.begin(), directives.end(),
                              [&](const CspDirective& d) { return d.name == target.name; });
    if (found == directives.end())
      found = directives.insert(directives.end(), CspDirective{std::string(target.name), {}});
    std::vector<std::string>& sources = found->sources;
    if (std::find(sources.begin(), sources.end(), "'self'") == sources.end())
      sources.emplace_back("'self'");
    for (std::uint64_t nonce : nonces)
      sources.push_back("'nonce-" + std::to_string(nonce) + "'");
    sources.insert(sources.end(), hash_sources.begin(), hash_sources.end());
  }
  return {std::move(document), render_csp(directives)};
}

}  // namespace kestrav::assets
