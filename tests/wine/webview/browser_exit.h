#pragma once
// Which environments stand on which browser, so that the end of a browser's processes reaches
// each of them. The scripted engine's pretend browser is nullptr.

#include <functional>

namespace standin {

void watch_browser(const void* browser, std::function<void()> exited);
// Every environment on `browser` is told, later, once.
void browser_exited(const void* browser);

}  // namespace standin
