#include "bridge/host_message.h"

#include <algorithm>
#include <utility>

#include "bridge/input_limits.h"

namespace kestrav::bridge {

bool HostMessagePieces::add(std::string_view piece) {
  if (cut_) {
    return false;
  }
  if (piece.size() > kMaxJsonText - text_.size()) {
    cut_ = true;
    text_.append(piece.substr(0, kHostMessageHead));
    text_.resize(std::min(text_.size(), kHostMessageHead));
    text_.shrink_to_fit();
    return false;
  }
  text_.append(piece);
  return true;
}

HostMessage HostMessagePieces::take() && {
  return HostMessage{share_text(std::move(text_)), cut_};
}

}  // namespace kestrav::bridge
