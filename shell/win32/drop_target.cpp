#include "shell/win32/drop_target.h"

#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "base/windows_text.h"

namespace kestrav::win32 {

std::vector<std::string> dragged_files(IDataObject* data) {
  std::vector<std::string> paths;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data == nullptr || FAILED(data->GetData(&format, &medium))) {
    return paths;
  }
  auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal));
  if (drop != nullptr) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      std::wstring path(DragQueryFileW(drop, i, nullptr, 0), L'\0');
      DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size() + 1));
      paths.push_back(narrow(path));
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return paths;
}

DropTarget::DropTarget(HWND window, std::function<void(const platform::WindowEvent&)> notify)
    : window_(window), notify_(std::move(notify)) {}

void DropTarget::attach(HWND window) {
  take_over(window);
  EnumChildWindows(
      window,
      [](HWND child, LPARAM self) -> BOOL {
        reinterpret_cast<DropTarget*>(self)->take_over(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(this));
}

void DropTarget::take_over(HWND window) {
  if (std::ranges::find(targets_, window) != targets_.end()) {
    return;
  }
  RevokeDragDrop(window);
  if (SUCCEEDED(RegisterDragDrop(window, this))) {
    targets_.push_back(window);
  }
}

void DropTarget::detach() {
  for (HWND child : std::exchange(targets_, {})) {
    if (IsWindow(child)) {
      RevokeDragDrop(child);
    }
  }
  notify_ = nullptr;
}

platform::DragPosition DropTarget::client_position(POINTL point) const {
  POINT client{point.x, point.y};
  ScreenToClient(window_, &client);
  return {static_cast<double>(client.x), static_cast<double>(client.y)};
}

HRESULT STDMETHODCALLTYPE DropTarget::DragEnter(IDataObject* data, DWORD, POINTL point,
                                                DWORD* effect) {
  std::vector<std::string> paths = dragged_files(data);
  dragging_files_ = !paths.empty();
  if (notify_) {
    notify_(platform::window_event::DragEntered{std::move(paths), client_position(point)});
  }
  *effect = dragging_files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (notify_) {
    notify_(platform::window_event::DragOver{client_position(point)});
  }
  *effect = dragging_files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DropTarget::DragLeave() {
  if (notify_) {
    notify_(platform::window_event::DragLeft{});
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  std::vector<std::string> paths = dragged_files(data);
  if (notify_) {
    notify_(platform::window_event::DragDropped{std::move(paths), client_position(point)});
  }
  *effect = dragging_files_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  return S_OK;
}

}  // namespace kestrav::win32
