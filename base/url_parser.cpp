// The basic URL parser of the WHATWG URL standard, state by state. It works on UTF-8 bytes:
// every decision is about ASCII code points, and the bytes of other code points are always
// percent-encoded or handed to the host parser whole.

#include <cstddef>

#include "base/ascii.h"
#include "base/percent_decode.h"
#include "base/url.h"
#include "base/url_percent_encode.h"
#include "base/url_scheme.h"
#include "base/utf8.h"

namespace kestrav {

namespace {

// Lies outside the byte range 0 to 255, so c() can return a byte or the end in one int.
constexpr int kEof = -1;

enum class State {
  kSchemeStart,
  kScheme,
  kNoScheme,
  kSpecialRelativeOrAuthority,
  kPathOrAuthority,
  kRelative,
  kRelativeSlash,
  kSpecialAuthoritySlashes,
  kSpecialAuthorityIgnoreSlashes,
  kAuthority,
  kHost,
  kPort,
  kFile,
  kFileSlash,
  kFileHost,
  kPathStart,
  kPath,
  kOpaquePath,
  kQuery,
  kFragment,
};

bool is_ascii_alpha(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_ascii_digit(int c) {
  return c >= '0' && c <= '9';
}

bool is_windows_drive_letter(std::string_view text) {
  return text.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(text[0])) &&
         (text[1] == ':' || text[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view text) {
  return is_windows_drive_letter(text) && text[1] == ':';
}

// The letter must be a whole segment: "C:/x" and "C|" qualify, "C:x" does not.
bool starts_with_windows_drive_letter(std::string_view text) {
  if (text.size() < 2 || !is_windows_drive_letter(text.substr(0, 2))) {
    return false;
  }
  return text.size() == 2 || text[2] == '/' || text[2] == '\\' || text[2] == '?' || text[2] == '#';
}

bool is_single_dot_segment(std::string_view text) {
  return text == "." || ascii::equals_ignoring_case(text, "%2e");
}

// Escaped dots count as dots, so "/a/%2E%2e/b" gives the same path as "/a/../b".
bool is_double_dot_segment(std::string_view text) {
  return text == ".." || ascii::equals_ignoring_case(text, ".%2e") ||
         ascii::equals_ignoring_case(text, "%2e.") || ascii::equals_ignoring_case(text, "%2e%2e");
}

// Strips leading and trailing C0 controls and spaces, then every tab and newline.
std::string clean_input(std::string_view raw) {
  std::string text = utf8_lossy(raw);
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 0x20) {
    ++begin;
  }
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 0x20) {
    --end;
  }
  std::string out;
  out.reserve(end - begin);
  // Tabs and line breaks are dropped in the middle of the text too, so a scheme split over two
  // lines still reads as one word.
  for (std::size_t i = begin; i < end; ++i) {
    if (text[i] != '\t' && text[i] != '\n' && text[i] != '\r') {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// A state machine over the cleaned input, used for one parse. Each step looks at the byte under
// pointer_, and run() then moves on by one; a state that wants the next state to see the same byte
// decrements pointer_ before returning. buffer_ is shared by the states, so each must leave it
// empty for the next unless it hands text over on purpose. base is borrowed and must outlive
// run(), which moves the result out and so can be called only once.
class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base) : input_(clean_input(input)), base_(base) {}

  Result<Url> run() {
    while (true) {
      if (std::optional<Failure> failure = step()) {
        return std::move(*failure);
      }
      // Tested after the step, so the state at the end of input sees kEof and can finish its work.
      // If it decrements pointer_ there, the loop continues and the next state sees kEof as well.
      if (pointer_ >= size()) {
        return std::move(url_);
      }
      ++pointer_;
    }
  }

 private:
  // Signed to match pointer_, which can be -1; an unsigned comparison would take -1 for a position
  // past the end and stop the parse.
  std::ptrdiff_t size() const { return static_cast<std::ptrdiff_t>(input_.size()); }

  int c() const {
    return pointer_ < size()
               ? static_cast<unsigned char>(input_[static_cast<std::size_t>(pointer_)])
               : kEof;
  }

  // The byte under the pointer, for appending.
  std::string_view current() const {
    return std::string_view(input_).substr(static_cast<std::size_t>(pointer_), 1);
  }

  // The input after the current code point.
  std::string_view remaining() const {
    std::string_view all = input_;
    return pointer_ + 1 < size() ? all.substr(static_cast<std::size_t>(pointer_ + 1))
                                 : std::string_view();
  }

  // The input from the current code point on.
  std::string_view from_pointer() const {
    std::string_view all = input_;
    return pointer_ < size() ? all.substr(static_cast<std::size_t>(pointer_)) : std::string_view();
  }

  // Depends on url_.scheme_, so a state that takes the scheme from the base must copy it before
  // asking.
  bool special() const { return url::is_special_scheme(url_.scheme_); }

  // The characters that end an authority, a host or a port.
  bool ends_authority(int ch) const {
    return ch == kEof || ch == '/' || ch == '?' || ch == '#' || (special() && ch == '\\');
  }

  void shorten_path() {
    // A file path made up only of a drive keeps it, so ".." cannot climb above "C:". On an empty
    // path the call does nothing.
    if (url_.scheme_ == "file" && url_.path_.size() == 1 &&
        is_normalized_windows_drive_letter(url_.path_[0])) {
      return;
    }
    if (!url_.path_.empty()) {
      url_.path_.pop_back();
    }
  }

  // Needs a non-null base_: no_scheme() rejects a missing base, and scheme() enters the special
  // relative state only when there is one.
  void copy_authority_from_base() {
    url_.username_ = base_->username_;
    url_.password_ = base_->password_;
    url_.host_ = base_->host_;
    url_.port_ = base_->port_;
  }

  std::optional<Failure> step() {
    switch (state_) {
      case State::kSchemeStart:
        return scheme_start();
      case State::kScheme:
        return scheme();
      case State::kNoScheme:
        return no_scheme();
      case State::kSpecialRelativeOrAuthority:
        if (c() == '/' && remaining().starts_with('/')) {
          state_ = State::kSpecialAuthorityIgnoreSlashes;
          ++pointer_;
        } else {
          state_ = State::kRelative;
          --pointer_;
        }
        return std::nullopt;
      case State::kPathOrAuthority:
        if (c() == '/') {
          state_ = State::kAuthority;
        } else {
          state_ = State::kPath;
          --pointer_;
        }
        return std::nullopt;
      case State::kRelative:
        return relative();
      case State::kRelativeSlash:
        return relative_slash();
      case State::kSpecialAuthoritySlashes:
        state_ = State::kSpecialAuthorityIgnoreSlashes;
        if (c() == '/' && remaining().starts_with('/')) {
          ++pointer_;
        } else {
          --pointer_;
        }
        return std::nullopt;
      case State::kSpecialAuthorityIgnoreSlashes:
        if (c() != '/' && c() != '\\') {
          state_ = State::kAuthority;
          --pointer_;
        }
        return std::nullopt;
      case State::kAuthority:
        return authority();
      case State::kHost:
        return host();
      case State::kPort:
        return port();
      case State::kFile:
        return file();
      case State::kFileSlash:
        return file_slash();
      case State::kFileHost:
        return file_host();
      case State::kPathStart:
        return path_start();
      case State::kPath:
        return path();
      case State::kOpaquePath:
        return opaque_path();
      case State::kQuery:
        return query();
      case State::kFragment:
        // fragment_ must hold a value by now; each state that switches here sets it to an empty
        // string first.
        if (c() != kEof) {
          url::percent_encode_append(*url_.fragment_, current(), url::EncodeSet::kFragment);
        }
        return std::nullopt;
    }
    return std::nullopt;
  }

  std::optional<Failure> scheme_start() {
    if (is_ascii_alpha(c())) {
      buffer_ += ascii::to_lower(static_cast<char>(c()));
      state_ = State::kScheme;
    } else {
      state_ = State::kNoScheme;
      --pointer_;
    }
    return std::nullopt;
  }

  std::optional<Failure> scheme() {
    int ch = c();
    if (is_ascii_alpha(ch) || is_ascii_digit(ch) || ch == '+' || ch == '-' || ch == '.') {
      buffer_ += ascii::to_lower(static_cast<char>(ch));
      return std::nullopt;
    }
    if (ch != ':') {
      // The text was no scheme after all, as in "foo/bar", so start over from the first byte.
      // run() raises the -1 to 0.
      buffer_.clear();
      state_ = State::kNoScheme;
      pointer_ = -1;
      return std::nullopt;
    }
    url_.scheme_ = std::move(buffer_);
    buffer_.clear();
    // The order of the tests matters: "file" has its own states and must be caught before the
    // general tests for special schemes.
    if (url_.scheme_ == "file") {
      state_ = State::kFile;
    } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
      state_ = State::kSpecialRelativeOrAuthority;
    } else if (special()) {
      state_ = State::kSpecialAuthoritySlashes;
    } else if (remaining().starts_with('/')) {
      state_ = State::kPathOrAuthority;
      ++pointer_;
    } else {
      // No slash follows the colon, as in "mailto:x", so the rest is one opaque string instead of
      // a list of segments.
      url_.has_opaque_path_ = true;
      state_ = State::kOpaquePath;
    }
    return std::nullopt;
  }

  std::optional<Failure> no_scheme() {
    // A base with an opaque path has no segments to resolve against, so only a fragment can be
    // applied to it.
    if (base_ == nullptr || (base_->has_opaque_path_ && c() != '#')) {
      return Failure{"missing-scheme-non-relative-URL"};
    }
    if (base_->has_opaque_path_) {
      url_.scheme_ = base_->scheme_;
      url_.has_opaque_path_ = true;
      url_.opaque_path_ = base_->opaque_path_;
      url_.query_ = base_->query_;
      url_.fragment_ = "";
      state_ = State::kFragment;
    } else {
      state_ = base_->scheme_ == "file" ? State::kFile : State::kRelative;
      --pointer_;
    }
    return std::nullopt;
  }

  std::optional<Failure> relative() {
    url_.scheme_ = base_->scheme_;
    int ch = c();
    // Nothing but the scheme is copied yet, because a second slash would bring a new authority.
    if (ch == '/' || (special() && ch == '\\')) {
      state_ = State::kRelativeSlash;
      return std::nullopt;
    }
    copy_authority_from_base();
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    if (ch == '?') {
      url_.query_ = "";
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = "";
      state_ = State::kFragment;
    } else if (ch != kEof) {
      url_.query_.reset();
      shorten_path();
      state_ = State::kPath;
      --pointer_;
    }
    return std::nullopt;
  }

  std::optional<Failure> relative_slash() {
    int ch = c();
    // "//h/p" replaces the base's authority; "/p" keeps it and starts from an empty path.
    if (special() && (ch == '/' || ch == '\\')) {
      state_ = State::kSpecialAuthorityIgnoreSlashes;
    } else if (ch == '/') {
      state_ = State::kAuthority;
    } else {
      copy_authority_from_base();
      state_ = State::kPath;
      --pointer_;
    }
    return std::nullopt;
  }

  std::optional<Failure> authority() {
    int ch = c();
    if (ch == '@') {
      if (at_sign_seen_) {
        buffer_.insert(0, "%40");
      }
      at_sign_seen_ = true;
      for (char byte : buffer_) {
        // Only the first colon separates username from password. The flag outlives this call, so
        // later colons, even after another '@', go into the password.
        if (byte == ':' && !password_token_seen_) {
          password_token_seen_ = true;
          continue;
        }
        std::string& target = password_token_seen_ ? url_.password_ : url_.username_;
        url::percent_encode_append(target, std::string_view(&byte, 1), url::EncodeSet::kUserinfo);
      }
      buffer_.clear();
    } else if (ends_authority(ch)) {
      if (at_sign_seen_ && buffer_.empty()) {
        return Failure{"host-missing"};
      }
      pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
      buffer_.clear();
      state_ = State::kHost;
    } else {
      buffer_ += static_cast<char>(ch);
    }
    return std::nullopt;
  }

  std::optional<Failure> host() {
    int ch = c();
    // Colons inside brackets belong to an IPv6 address; in "[::1]:80" only the last one starts the
    // port.
    if (ch == ':' && !inside_brackets_) {
      if (buffer_.empty()) {
        return Failure{"host-missing"};
      }
      if (std::optional<Failure> failure = set_host_from_buffer()) {
        return failure;
      }
      state_ = State::kPort;
    } else if (ends_authority(ch)) {
      --pointer_;
      if (special() && buffer_.empty()) {
        return Failure{"host-missing"};
      }
      if (std::optional<Failure> failure = set_host_from_buffer()) {
        return failure;
      }
      state_ = State::kPathStart;
    } else {
      if (ch == '[') {
        inside_brackets_ = true;
      } else if (ch == ']') {
        inside_brackets_ = false;
      }
      buffer_ += static_cast<char>(ch);
    }
    return std::nullopt;
  }

  std::optional<Failure> set_host_from_buffer() {
    Result<url::Host> parsed = url::parse_host(buffer_, !special());
    if (!parsed) {
      return Failure{parsed.error()};
    }
    url_.host_ = std::move(*parsed);
    buffer_.clear();
    return std::nullopt;
  }

  std::optional<Failure> port() {
    int ch = c();
    if (is_ascii_digit(ch)) {
      buffer_ += static_cast<char>(ch);
      return std::nullopt;
    }
    if (!ends_authority(ch)) {
      return Failure{"port-invalid"};
    }
    if (!buffer_.empty()) {
      std::uint32_t value = 0;
      for (char digit : buffer_) {
        value = value * 10 + static_cast<std::uint32_t>(digit - '0');
        // Checking after each digit keeps value from overflowing on long input, and leading zeros
        // do no harm: "0080" is 80.
        if (value > 65535) {
          return Failure{"port-out-of-range"};
        }
      }
      if (url::default_port(url_.scheme_) == value) {
        url_.port_.reset();
      } else {
        url_.port_ = static_cast<std::uint16_t>(value);
      }
      buffer_.clear();
    }
    state_ = State::kPathStart;
    --pointer_;
    return std::nullopt;
  }

  std::optional<Failure> file() {
    url_.scheme_ = "file";
    // A file URL gets an empty host, not a missing one, unless a later state sets another.
    url_.host_ = url::Host{};
    int ch = c();
    if (ch == '/' || ch == '\\') {
      state_ = State::kFileSlash;
    } else if (base_ != nullptr && base_->scheme_ == "file") {
      url_.host_ = base_->host_;
      url_.path_ = base_->path_;
      url_.query_ = base_->query_;
      if (ch == '?') {
        url_.query_ = "";
        state_ = State::kQuery;
      } else if (ch == '#') {
        url_.fragment_ = "";
        state_ = State::kFragment;
      } else if (ch != kEof) {
        url_.query_.reset();
        // A reference that names its own drive, such as "C|/x", discards the whole base path,
        // because shortening it could leave the base's drive in front.
        if (!starts_with_windows_drive_letter(from_pointer())) {
          shorten_path();
        } else {
          url_.path_.clear();
        }
        state_ = State::kPath;
        --pointer_;
      }
    } else {
      state_ = State::kPath;
      --pointer_;
    }
    return std::nullopt;
  }

  std::optional<Failure> file_slash() {
    int ch = c();
    if (ch == '/' || ch == '\\') {
      state_ = State::kFileHost;
      return std::nullopt;
    }
    if (base_ != nullptr && base_->scheme_ == "file") {
      url_.host_ = base_->host_;
      if (!starts_with_windows_drive_letter(from_pointer()) && !base_->path_.empty() &&
          is_normalized_windows_drive_letter(base_->path_[0])) {
        url_.path_.push_back(base_->path_[0]);
      }
    }
    state_ = State::kPath;
    --pointer_;
    return std::nullopt;
  }

  std::optional<Failure> file_host() {
    int ch = c();
    if (ch != kEof && ch != '/' && ch != '\\' && ch != '?' && ch != '#') {
      buffer_ += static_cast<char>(ch);
      return std::nullopt;
    }
    // Lets the next state see the byte that ended the host.
    --pointer_;
    if (is_windows_drive_letter(buffer_)) {
      // The buffer is kept: it becomes the first path segment.
      state_ = State::kPath;
    } else if (buffer_.empty()) {
      url_.host_ = url::Host{};
      state_ = State::kPathStart;
    } else {
      if (std::optional<Failure> failure = set_host_from_buffer()) {
        return failure;
      }
      if (url_.host_->text == "localhost") {
        url_.host_ = url::Host{};
      }
      state_ = State::kPathStart;
    }
    return std::nullopt;
  }

  std::optional<Failure> path_start() {
    int ch = c();
    if (special()) {
      state_ = State::kPath;
      if (ch != '/' && ch != '\\') {
        --pointer_;
      }
    } else if (ch == '?') {
      url_.query_ = "";
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = "";
      state_ = State::kFragment;
    } else if (ch != kEof) {
      state_ = State::kPath;
      if (ch != '/') {
        --pointer_;
      }
    }
    return std::nullopt;
  }

  std::optional<Failure> path() {
    int ch = c();
    bool slash = ch == '/' || (special() && ch == '\\');
    if (!(ch == kEof || slash || ch == '?' || ch == '#')) {
      // Bytes are encoded as they arrive, so the checks at the end of a segment see the encoded
      // text.
      url::percent_encode_append(buffer_, current(), url::EncodeSet::kPath);
      return std::nullopt;
    }
    if (is_double_dot_segment(buffer_)) {
      shorten_path();
      // Without a following slash, the dots end the path, and the empty segment keeps its trailing
      // slash: "/a/b/.." becomes "a" and an empty segment.
      if (!slash) {
        url_.path_.emplace_back();
      }
    } else if (is_single_dot_segment(buffer_)) {
      if (!slash) {
        url_.path_.emplace_back();
      }
    } else {
      // Only the first segment of a file path can be a drive, so "C|" is normalised to "C:" here
      // and shorten_path() can recognise it later.
      if (url_.scheme_ == "file" && url_.path_.empty() && is_windows_drive_letter(buffer_)) {
        buffer_[1] = ':';
      }
      url_.path_.push_back(std::move(buffer_));
    }
    buffer_.clear();
    if (ch == '?') {
      url_.query_ = "";
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = "";
      state_ = State::kFragment;
    }
    return std::nullopt;
  }

  std::optional<Failure> opaque_path() {
    int ch = c();
    if (ch == '?') {
      url_.query_ = "";
      state_ = State::kQuery;
    } else if (ch == '#') {
      url_.fragment_ = "";
      state_ = State::kFragment;
    } else if (ch == ' ') {
      // A space right before the query or fragment is encoded so that it is not lost as a
      // trailing space when the URL is read back.
      std::string_view rest = remaining();
      bool before_query_or_fragment = rest.starts_with('?') || rest.starts_with('#');
      url_.opaque_path_ += before_query_or_fragment ? "%20" : " ";
    } else if (ch != kEof) {
      url::percent_encode_append(url_.opaque_path_, current(), url::EncodeSet::kC0Control);
    }
    return std::nullopt;
  }

  std::optional<Failure> query() {
    int ch = c();
    if (ch == '#' || ch == kEof) {
      // The query is encoded in one go at its end, with a set that depends on the scheme. query_
      // already holds an empty string from the state that switched here.
      url::percent_encode_append(
          *url_.query_, buffer_,
          special() ? url::EncodeSet::kSpecialQuery : url::EncodeSet::kQuery);
      buffer_.clear();
      if (ch == '#') {
        url_.fragment_ = "";
        state_ = State::kFragment;
      }
    } else {
      buffer_ += static_cast<char>(ch);
    }
    return std::nullopt;
  }

  // The parser's own cleaned copy; the views returned by current(), remaining() and from_pointer()
  // point into it.
  std::string input_;
  const Url* base_;
  Url url_;
  State state_ = State::kSchemeStart;
  std::ptrdiff_t pointer_ = 0;
  // Text collected for the part being read: scheme, credentials, host, port digits, path segment
  // or query.
  std::string buffer_;
  bool at_sign_seen_ = false;
  bool inside_brackets_ = false;
  bool password_token_seen_ = false;
};

// Each call uses a fresh parser, and what the result takes from base is copied, so base need not
// outlive the call.
Result<Url> Url::parse(std::string_view input, const Url* base) {
  return UrlParser(input, base).run();
}

}  // namespace kestrav
