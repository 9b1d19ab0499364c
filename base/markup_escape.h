#pragma once
// Text placed in HTML or in GTK's label markup, shown as text. The five characters markup gives a
// meaning are written as entities, the quotes included, so the text may also stand in a quoted
// attribute value of either quote; everything else is kept as it is.

#include <string>
#include <string_view>

namespace kestrav {

void append_markup_escaped(std::string& out, std::string_view text);

std::string markup_escaped(std::string_view text);

}  // namespace kestrav
