#pragma once
// The shell's own drop target, put in place of the engine's on the web view's windows: file drags
// over the window become window events (enter with the paths, over, drop, leave).

#include <windows.h>

#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/platform.h"
#include "shell/win32/com_object.h"
#include "shell/win32/com_ptr.h"

namespace kestrav::win32 {

class DropTarget final : public ComObject<Implements<IDropTarget, IID_IDropTarget>> {
 public:
  // Positions are reported relative to `window`'s client area.
  DropTarget(HWND window, std::function<void(const platform::WindowEvent&)> notify);

  // Replaces the drop target of `window` and of every window inside it with this one; again for
  // windows made later inside it.
  void attach(HWND window);
  // Gives the children their drop targets back to nobody: nothing is dropped after this.
  void detach();

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                 DWORD* effect) override;

 private:
  platform::DragPosition client_position(POINTL point) const;
  void take_over(HWND window);

  HWND window_;
  std::function<void(const platform::WindowEvent&)> notify_;
  std::vector<HWND> targets_;
  bool dragging_files_ = false;
};

// The file paths a drag carries (CF_HDROP), as UTF-8; empty for other drags.
std::vector<std::string> dragged_files(IDataObject* data);

}  // namespace kestrav::win32
