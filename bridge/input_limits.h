#pragma once
// Upper bounds on what a page may send, applied before anything is read into a value.

#include <cstddef>
#include <string>

namespace kestrav::bridge {

// Raw request bodies (application/octet-stream): a file's bytes reach a command this way, one
// byte per byte, and are never parsed, so they may be large.
inline constexpr std::size_t kMaxBytesBody = std::size_t{64} * 1024 * 1024;

// JSON request bodies and host messages, which are parsed whole, the large ones one at a time on
// a background thread. The worst text of this size measured here (a flat list of empty arrays)
// took 2.6 s and 290 MB on a busy 2-core machine; at 64 MiB it took 10 s and 1.15 GB. A file's
// bytes sent as a JSON array of numbers (the message form's encoding) still reach 4 MiB.
inline constexpr std::size_t kMaxJsonText = std::size_t{16} * 1024 * 1024;

// What a page's large JSON texts may hold of the shell's memory while they wait to be parsed, are
// parsed, or wait for the main thread once parsed: a text past either bound is refused at once.
// Two of the largest texts per web view keep one waiting while the other is parsed.
inline constexpr std::size_t kMaxWaitingTextsPerWebView = 2 * kMaxJsonText;
inline constexpr std::size_t kMaxWaitingTexts = 4 * kMaxJsonText;

// A message's `options.headers`, as its text: built only once the message is known to be allowed,
// and far above what a page's own headers need.
inline constexpr std::size_t kMaxMessageHeaders = 1000;
inline constexpr std::size_t kMaxMessageHeadersText = std::size_t{64} * 1024;

// A host message known to be larger than kMaxJsonText is not copied whole: the backend hands
// over only this many leading characters of it, where the page's bridge names the handler that
// hears failures.
inline constexpr std::size_t kHostMessageHead = 4096;

inline std::string body_too_large_text(std::size_t limit) {
  return "request body is larger than " + std::to_string(limit) + " bytes";
}

inline std::string message_too_large_text() {
  return "IPC message is larger than " + std::to_string(kMaxJsonText) + " bytes";
}

inline std::string too_many_waiting_texts_text() {
  return "IPC text refused: too many large texts from this page are waiting to be parsed";
}

}  // namespace kestrav::bridge
