#pragma once
// The event family's initialization script: the page side of dropping a listener.

#include <string>

namespace kestrav::bridge {

std::string event_family_script();

}  // namespace kestrav::bridge
