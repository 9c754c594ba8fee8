// Accessibility events and elements through Active Accessibility: a
// WinEvent hook out of context (its calls arrive on this thread while it
// pumps messages) for the foreground and focus events, and the elements'
// accessible objects for what they say about themselves. The accessibility
// library is loaded when first wanted, so a system without it finds nothing.
#include <windows.h>
// after windows.h, whose types they use
#include <ole2.h>
#include <oleacc.h>
#include <oleauto.h>

#include <memory>
#include <vector>

#include "platform/accessibility.h"
#include "platform/win32/win_ui_text.h"

namespace cantoria::platform {
namespace {

// The accessible-object interface comes from the toolchain's declaration,
// never one of our own inside this file: an interface declared in an
// unnamed namespace, with no class here deriving from it, lets the
// optimiser conclude that nothing can implement it, and at -O2 it turned
// every call through it into a call of the pure-virtual handler (a jump to
// a bad address under Wine).
using AccessibleApi = IAccessible;

using FromEvent = HRESULT(WINAPI*)(HWND, DWORD, DWORD, AccessibleApi**, VARIANT*);
using FromPoint = HRESULT(WINAPI*)(POINT, AccessibleApi**, VARIANT*);

constexpr DWORD kStateUnavailable = 0x1;
constexpr DWORD kStateChecked = 0x10;
// More events than this between two reads are dropped, oldest kept.
constexpr size_t kMaxQueuedEvents = 256;

struct Library {
  HMODULE module = nullptr;
  FromEvent from_event = nullptr;
  FromPoint from_point = nullptr;
  bool load() {
    if (module) return from_event && from_point;
    module = LoadLibraryW(L"oleacc.dll");
    if (!module) return false;
    from_event = reinterpret_cast<FromEvent>(
        reinterpret_cast<void*>(GetProcAddress(module, "AccessibleObjectFromEvent")));
    from_point = reinterpret_cast<FromPoint>(
        reinterpret_cast<void*>(GetProcAddress(module, "AccessibleObjectFromPoint")));
    return from_event && from_point;
  }
};

std::string take_string(BSTR text) {
  std::string out = win32::utf8_from_wide(text, int(SysStringLen(text)));
  SysFreeString(text);
  return out;
}

class MsaaObject final : public AccessibleObject {
 public:
  // The element is its object itself or one of its simple children, which
  // the accessibility library always names by number.
  MsaaObject(AccessibleApi* object, const VARIANT& child)
      : object_(object), child_id_(child.vt == VT_I4 ? child.lVal : 0) {}
  ~MsaaObject() override { object_->Release(); }

// GCC takes the copy of a VARIANT passed by value (the interface's
// convention) for a read of uninitialised bytes of its union.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
  bool read(AccessibleInfo& out) override {
    out = {};
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = child_id_;
    long left = 0, top = 0, width = 0, height = 0;
    if (SUCCEEDED(object_->accLocation(&left, &top, &width, &height, child))) {
      out.has_area = true;
      out.left = left, out.top = top, out.width = width, out.height = height;
    }
    BSTR text = nullptr;
    if (object_->get_accName(child, &text) == S_OK) {
      out.has_name = true;
      out.name = take_string(text);
    }
    VARIANT v;
    VariantInit(&v);
    if (SUCCEEDED(object_->get_accRole(child, &v)) && v.vt == VT_I4) {
      out.has_role = true;
      out.role = v.lVal;
    }
    VariantClear(&v);
    const HRESULT state = object_->get_accState(child, &v);
    if (SUCCEEDED(state) && v.vt == VT_I4) {
      out.has_state = true;
      out.checked = (DWORD(v.lVal) & kStateChecked) != 0;
      out.unavailable = (DWORD(v.lVal) & kStateUnavailable) != 0;
    }
    VariantClear(&v);
    text = nullptr;
    if (object_->get_accValue(child, &text) == S_OK) {
      out.has_value = true;
      out.value = take_string(text);
    }
    // An element whose program went away answers nothing at all.
    return out.has_area || out.has_name || out.has_role || out.has_state || out.has_value ||
           state != RPC_E_DISCONNECTED;
  }

#pragma GCC diagnostic pop

 private:
  AccessibleApi* object_;
  LONG child_id_;
};

class MsaaService;
MsaaService* g_listening = nullptr;  // the hook's callback carries no pointer of ours

class MsaaService final : public AccessibilityService {
 public:
  ~MsaaService() override {
    listen(false);
    if (library_.module) FreeLibrary(library_.module);
  }

  bool listen(bool on) override {
    if (!on) {
      if (hook_) UnhookWinEvent(hook_);
      hook_ = nullptr;
      if (g_listening == this) g_listening = nullptr;
      events_.clear();
      return true;
    }
    if (hook_) return true;
    if (!library_.load() || g_listening) return false;
    hook_ = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_OBJECT_FOCUS, nullptr, &MsaaService::on_event, 0,
                            0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if (!hook_) return false;
    g_listening = this;
    return true;
  }

  void take_events(std::vector<AccessibilityEvent>& out) override {
    out.insert(out.end(), events_.begin(), events_.end());
    events_.clear();
  }

  std::shared_ptr<AccessibleObject> object_at(int x, int y) override {
    if (!library_.load()) return nullptr;
    AccessibleApi* object = nullptr;
    VARIANT child;
    VariantInit(&child);
    if (FAILED(library_.from_point(POINT{x, y}, &object, &child)) || !object) return nullptr;
    auto found = std::make_shared<MsaaObject>(object, child);
    VariantClear(&child);
    return found;
  }

 private:
  static void CALLBACK on_event(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object_id, LONG child_id, DWORD,
                                DWORD) {
    MsaaService* self = g_listening;
    if (!self || (event != EVENT_SYSTEM_FOREGROUND && event != EVENT_OBJECT_FOCUS)) return;
    if (self->events_.size() >= kMaxQueuedEvents) return;
    AccessibleApi* object = nullptr;
    VARIANT child;
    VariantInit(&child);
    AccessibilityEvent e;
    e.event = event == EVENT_SYSTEM_FOREGROUND ? kForegroundChanged : kFocusChanged;
    if (SUCCEEDED(self->library_.from_event(hwnd, DWORD(object_id), DWORD(child_id), &object, &child)) &&
        object)
      e.object = std::make_shared<MsaaObject>(object, child);
    VariantClear(&child);
    self->events_.push_back(std::move(e));
  }

  Library library_;
  HWINEVENTHOOK hook_ = nullptr;
  std::vector<AccessibilityEvent> events_;
};

}  // namespace

std::unique_ptr<AccessibilityService> make_accessibility_service() {
  return std::make_unique<MsaaService>();
}

}  // namespace cantoria::platform
