#include "tests/wine/webview/engine_drop_target.h"

#include "tests/wine/webview/com_object.h"

namespace standin {
namespace {

// What the engine's own drop handling would be; it takes nothing.
class EngineDropTarget final : public ComObject<IDropTarget, IID_IDropTarget> {
 public:
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    return refuse(effect);
  }
  HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override {
    return refuse(effect);
  }
  HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override {
    return refuse(effect);
  }

 private:
  static HRESULT refuse(DWORD* effect) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
};

}  // namespace

IDropTarget* engine_drop_target() {
  static IDropTarget* const target = new EngineDropTarget();  // for the life of the process
  return target;
}

}  // namespace standin
