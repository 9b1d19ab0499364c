#include "shell/gtk/dialog_markup.h"

#include "base/markup_escape.h"

namespace kestrav::gtk {

std::string dialog_markup(std::string_view content, bool hyperlinks) {
  constexpr std::string_view kOpen = "<A href=\"";
  constexpr std::string_view kClose = "</A>";
  std::string out;
  while (!content.empty()) {
    std::size_t open = hyperlinks ? content.find(kOpen) : std::string_view::npos;
    if (open == std::string_view::npos) {
      break;
    }
    std::size_t target_end = content.find("\">", open + kOpen.size());
    std::size_t close = target_end == std::string_view::npos ? std::string_view::npos
                                                             : content.find(kClose, target_end + 2);
    if (close == std::string_view::npos) {
      break;  // not a complete anchor: the rest is plain text
    }
    append_markup_escaped(out, content.substr(0, open));
    out += "<a href=\"";
    append_markup_escaped(out,
                          content.substr(open + kOpen.size(), target_end - open - kOpen.size()));
    out += "\">";
    append_markup_escaped(out, content.substr(target_end + 2, close - target_end - 2));
    out += "</a>";
    content.remove_prefix(close + kClose.size());
  }
  append_markup_escaped(out, content);
  return out;
}

}  // namespace kestrav::gtk
