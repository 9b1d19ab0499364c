#pragma once
// A URL record as the WHATWG URL standard defines it, with the standard's parser and serialisers.
// Text is UTF-8; invalid UTF-8 in the input is read as U+FFFD.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/url_host.h"

namespace kestrav {

class Url {
 public:
  // Parses input, relative to base when given. A failure's text is the standard's name of the
  // validation error that stopped the parser, e.g. "port-out-of-range".
  static Result<Url> parse(std::string_view input, const Url* base = nullptr);

  // The record. host() is nullopt when the URL has none; port() is nullopt for the scheme's
  // default port.
  const std::string& scheme() const { return scheme_; }
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  const std::optional<url::Host>& host() const { return host_; }
  std::optional<std::uint16_t> port() const { return port_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // The host when it is a name: a domain or a non-empty opaque host. nullopt for IP addresses
  // and for empty or missing hosts.
  std::optional<std::string> domain() const;

  std::string href() const;
  // "scheme://host[:port]" for http, https, ws, wss and ftp (and blob: URLs wrapping http or
  // https ones), "null" for every opaque origin.
  std::string origin() const;

  // The fields of the standard's URL interface (what script sees on a URL object).
  std::string protocol() const { return scheme_ + ":"; }
  std::string host_and_port() const;  // the interface's "host"
  std::string hostname() const { return host_ ? host_->text : ""; }
  std::string port_text() const { return port_ ? std::to_string(*port_) : ""; }
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;

 private:
  friend class UrlParser;
  Url() = default;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<url::Host> host_;
  std::optional<std::uint16_t> port_;
  bool has_opaque_path_ = false;
  std::string opaque_path_;
  std::vector<std::string> path_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

}  // namespace kestrav
