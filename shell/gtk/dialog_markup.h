#pragma once
// Message-dialog text for GTK labels: the dialog content's anchor markup (<A href="...">text</A>)
// becomes Pango link markup, and everything else is escaped.

#include <string>
#include <string_view>

namespace kestrav::gtk {

std::string dialog_markup(std::string_view content, bool hyperlinks);

}  // namespace kestrav::gtk
