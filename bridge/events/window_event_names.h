#pragma once
// Names of the events the shell emits for window and web-view happenings.

#include <string_view>

namespace kestrav::bridge::window_events {

inline constexpr std::string_view kResize = "kestrav://resize";
inline constexpr std::string_view kMove = "kestrav://move";
inline constexpr std::string_view kCloseRequested = "kestrav://close-requested";
inline constexpr std::string_view kDestroyed = "kestrav://destroyed";
inline constexpr std::string_view kFocus = "kestrav://focus";
inline constexpr std::string_view kBlur = "kestrav://blur";
inline constexpr std::string_view kScaleChange = "kestrav://scale-change";
inline constexpr std::string_view kThemeChanged = "kestrav://theme-changed";
inline constexpr std::string_view kDragEnter = "kestrav://drag-enter";
inline constexpr std::string_view kDragOver = "kestrav://drag-over";
inline constexpr std::string_view kDragDrop = "kestrav://drag-drop";
inline constexpr std::string_view kDragLeave = "kestrav://drag-leave";
inline constexpr std::string_view kWindowCreated = "kestrav://window-created";
inline constexpr std::string_view kWebviewCreated = "kestrav://webview-created";

}  // namespace kestrav::bridge::window_events
