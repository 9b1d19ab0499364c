#include "base/url.h"

namespace kestrav {

std::optional<std::string> Url::domain() const {
  if (host_ && (host_->kind == url::HostKind::kDomain || host_->kind == url::HostKind::kOpaque)) {
    return host_->text;
  }
  return std::nullopt;
}

std::string Url::href() const {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) {
        out += ":" + password_;
      }
      out += "@";
    }
    out += host_and_port();
  } else if (!has_opaque_path_ && path_.size() > 1 && path_.front().empty()) {
    // Without it "/.//x" would serialise as "//x", which reads back as a host.
    out += "/.";
  }
  out += pathname();
  if (query_) {
    out += "?" + *query_;
  }
  if (fragment_) {
    out += "#" + *fragment_;
  }
  return out;
}

std::string Url::origin() const {
  if (scheme_ == "blob") {
    Result<Url> inner = parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) {
      return inner->origin();
    }
    return "null";
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" ||
      scheme_ == "ftp") {
    return scheme_ + "://" + host_and_port();
  }
  return "null";
}

std::string Url::host_and_port() const {
  if (!host_) {
    return "";
  }
  if (!port_) {
    return host_->text;
  }
  return host_->text + ":" + std::to_string(*port_);
}

std::string Url::pathname() const {
  if (has_opaque_path_) {
    return opaque_path_;
  }
  std::string out;
  for (const std::string& segment : path_) {
    out += "/" + segment;
  }
  return out;
}

std::string Url::search() const {
  return query_ && !query_->empty() ? "?" + *query_ : "";
}

std::string Url::hash() const {
  return fragment_ && !fragment_->empty() ? "#" + *fragment_ : "";
}

}  // namespace kestrav
