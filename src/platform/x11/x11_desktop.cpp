// The X11 desktop: windows found through the window manager's published
// lists (EWMH) or, without a window manager, the root window's children;
// keys and clicks through the XTEST extension.
//
// Another program's window can vanish between two requests, so every
// operation runs under an error trap that turns the server's error into a
// plain false for that operation alone; a server that goes away marks the
// connection dead instead of ending the program.
#include "platform/x11/x11_desktop.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "text/encoding.h"

namespace cantoria::platform {
namespace {

// Windows virtual-key codes and the X keysyms of the same keys. A row
// covers a run of codes whose keysyms run in step (letters, digits, F1-F24).
struct VirtualKeyRow {
  int first, last;
  KeySym keysym;  // of `first`
};
constexpr std::array<VirtualKeyRow, 58> kVirtualKeys{{
    {8, 8, XK_BackSpace},
    {9, 9, XK_Tab},
    {12, 12, XK_Clear},
    {13, 13, XK_Return},
    {16, 16, XK_Shift_L},
    {17, 17, XK_Control_L},
    {18, 18, XK_Alt_L},
    {19, 19, XK_Pause},
    {20, 20, XK_Caps_Lock},
    {27, 27, XK_Escape},
    {32, 32, XK_space},
    {33, 33, XK_Prior},
    {34, 34, XK_Next},
    {35, 35, XK_End},
    {36, 36, XK_Home},
    {37, 37, XK_Left},
    {38, 38, XK_Up},
    {39, 39, XK_Right},
    {40, 40, XK_Down},
    {41, 41, XK_Select},
    {42, 42, XK_Print},
    {43, 43, XK_Execute},
    {44, 44, XK_Print},
    {45, 45, XK_Insert},
    {46, 46, XK_Delete},
    {47, 47, XK_Help},
    {48, 57, XK_0},
    {65, 90, XK_a},
    {91, 91, XK_Super_L},
    {92, 92, XK_Super_R},
    {93, 93, XK_Menu},
    {96, 105, XK_KP_0},
    {106, 106, XK_KP_Multiply},
    {107, 107, XK_KP_Add},
    {108, 108, XK_KP_Separator},
    {109, 109, XK_KP_Subtract},
    {110, 110, XK_KP_Decimal},
    {111, 111, XK_KP_Divide},
    {112, 135, XK_F1},
    {144, 144, XK_Num_Lock},
    {145, 145, XK_Scroll_Lock},
    {160, 160, XK_Shift_L},
    {161, 161, XK_Shift_R},
    {162, 162, XK_Control_L},
    {163, 163, XK_Control_R},
    {164, 164, XK_Alt_L},
    {165, 165, XK_Alt_R},
    {186, 186, XK_semicolon},
    {187, 187, XK_equal},
    {188, 188, XK_comma},
    {189, 189, XK_minus},
    {190, 190, XK_period},
    {191, 191, XK_slash},
    {192, 192, XK_grave},
    {219, 219, XK_bracketleft},  // the punctuation keys of a US keyboard
    {220, 220, XK_backslash},
    {221, 221, XK_bracketright},
    {222, 222, XK_apostrophe},
}};
KeySym keysym_for_virtual_key(int vk) {
  for (const VirtualKeyRow& row : kVirtualKeys)
    if (vk >= row.first && vk <= row.last) return row.keysym + static_cast<KeySym>(vk - row.first);
  return NoSymbol;
}

KeySym keysym_for_dead_key(DeadKey key) {
  switch (key) {
    case DeadKey::grave:
      return XK_dead_grave;
    case DeadKey::acute:
      return XK_dead_acute;
    case DeadKey::circumflex:
      return XK_dead_circumflex;
    case DeadKey::tilde:
      return XK_dead_tilde;
    case DeadKey::diaeresis:
      return XK_dead_diaeresis;
  }
  return NoSymbol;
}

// Latin-1 characters have keysyms of the same number; the rest of Unicode
// has the keysym range 0x01000000 + code point (the euro sign keeps its old
// keysym as well, which layouts use).
KeySym keysym_for_character(char32_t c) {
  if ((c >= 0x20 && c < 0x7F) || (c >= 0xA0 && c <= 0xFF)) return c;
  if (c == 0x20AC) return XK_EuroSign;
  if (c < 0x20 || c > 0x10FFFF) return NoSymbol;
  return 0x01000000 + c;
}

// The trap of the operation in progress. Only our own display's errors are
// caught; any other connection's go to the handler that was there before.
struct ErrorTrap;
ErrorTrap* g_trap = nullptr;
XErrorHandler g_previous_handler = nullptr;

struct ErrorTrap {
  explicit ErrorTrap(Display* d) : display(d), outer(g_trap) {
    XSync(display, False);  // errors of earlier requests are not ours
    g_trap = this;
    previous = XSetErrorHandler(&ErrorTrap::handle);
    if (!outer) g_previous_handler = previous;
  }
  ~ErrorTrap() {
    XSync(display, False);
    XSetErrorHandler(previous);
    g_trap = outer;
  }
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  // Whether an error arrived so far (the requests sent are flushed first).
  bool failed() {
    XSync(display, False);
    return error != 0;
  }

  static int handle(Display* d, XErrorEvent* event) {
    for (ErrorTrap* t = g_trap; t; t = t->outer) {
      if (t->display == d) {
        if (!t->error) t->error = event->error_code;
        return 0;
      }
    }
    return g_previous_handler ? g_previous_handler(d, event) : 0;
  }

  Display* display;
  ErrorTrap* outer;
  XErrorHandler previous = nullptr;
  int error = 0;
};

constexpr long kTitleLongs = 16384;  // 64 KB of title at most

class X11Desktop final : public Desktop {
 public:
  explicit X11Desktop(Display* d) : d_(d), root_(DefaultRootWindow(d)) {
    XSetIOErrorExitHandler(d_, &X11Desktop::connection_lost, this);
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(d_, &event_base, &error_base, &major, &minor);
    const char* names[] = {"_NET_ACTIVE_WINDOW",
                           "_NET_CLIENT_LIST_STACKING",
                           "_NET_WM_NAME",
                           "UTF8_STRING",
                           "WM_STATE",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_HIDDEN",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_NET_FRAME_EXTENTS",
                           "_NET_SUPPORTING_WM_CHECK",
                           "_NET_CLOSE_WINDOW",
                           "WM_PROTOCOLS",
                           "WM_DELETE_WINDOW",
                           "COMPOUND_TEXT"};
    XInternAtoms(d_, const_cast<char**>(names), static_cast<int>(std::size(names)), False, atoms_.data());
  }
  ~X11Desktop() override {
    if (!dead_) {
      give_back_spare_keys();
      XCloseDisplay(d_);
    }
  }

  bool has_windows() override { return !dead_; }
  bool has_input() override { return !dead_ && xtest_; }

  bool foreground_window(uintptr_t& window) override {
    if (dead_) return false;
    ErrorTrap trap(d_);
    std::vector<unsigned long> active;
    if (read_cardinals(root_, atom(kActive), XA_WINDOW, active) && !active.empty() && active[0] != 0) {
      window = active[0];
      return !trap.failed();
    }
    return focus_window_locked(window) && !trap.failed();
  }

  bool focus_window(uintptr_t& window) override {
    if (dead_) return false;
    ErrorTrap trap(d_);
    return focus_window_locked(window) && !trap.failed();
  }

  bool list_windows(std::vector<DesktopWindow>& out) override {
    out.clear();
    if (dead_) return false;
    ErrorTrap trap(d_);
    std::vector<Window> order;  // topmost first
    std::vector<unsigned long> stacking;
    // A window manager that is still starting may publish an empty list.
    if (window_manager_running() && read_cardinals(root_, atom(kClientListStacking), XA_WINDOW, stacking) &&
        !stacking.empty()) {
      for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) order.push_back(*it);
    } else {
      Window root_back = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(d_, root_, &root_back, &parent, &children, &count)) return false;
      for (unsigned int i = count; i-- > 0;) order.push_back(client_of(children[i]));
      if (children) XFree(children);
    }
    for (Window w : order) {
      DesktopWindow info;
      if (!describe(w, info)) continue;  // gone meanwhile
      out.push_back(std::move(info));
    }
    return true;
  }

  bool window_title(uintptr_t window, std::string& title) override {
    if (dead_) return false;
    ErrorTrap trap(d_);
    title = read_title(window);
    return !trap.failed();
  }

  bool window_rect(uintptr_t window, ScreenRect& rect, int& frame_width) override {
    if (dead_) return false;
    ErrorTrap trap(d_);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d_, window, &attributes)) return false;
    int x = 0, y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(d_, window, root_, 0, 0, &x, &y, &child)) return false;
    std::vector<unsigned long> extents;  // left, right, top, bottom
    if (!read_cardinals(window, atom(kFrameExtents), XA_CARDINAL, extents) || extents.size() < 4)
      extents.assign(4, 0);
    const int left = static_cast<int>(extents[0]), right = static_cast<int>(extents[1]);
    const int top = static_cast<int>(extents[2]), bottom = static_cast<int>(extents[3]);
    rect = {x - left, y - top, x + attributes.width + right, y + attributes.height + bottom};
    frame_width = left;
    return !trap.failed();
  }

  bool command_window(uintptr_t id, WindowCommand command) override {
    if (dead_) return false;
    ErrorTrap trap(d_);
    const Window w = id;
    const bool managed = window_manager_running();
    switch (command) {
      case WindowCommand::close:
        close(w, managed);
        break;
      case WindowCommand::normal:
      case WindowCommand::maximise: {
        const bool maximise = command == WindowCommand::maximise;
        if (managed) {
          send_to_root(w, atom(kWmState),
                       {maximise ? 1L : 0L, static_cast<long>(atom(kMaxVert)),
                        static_cast<long>(atom(kMaxHorz)), 2L, 0L});
          XMapRaised(d_, w);
          send_to_root(w, atom(kActive), {2L, CurrentTime, 0L, 0L, 0L});
        } else {
          restore_unmanaged(w, maximise);
        }
        break;
      }
      case WindowCommand::minimise:
        if (managed) {
          XIconifyWindow(d_, w, DefaultScreen(d_));
        } else {
          // Nobody else keeps the state: we say it as a window manager would,
          // so the window is still found, minimised, to be restored.
          XUnmapWindow(d_, w);
          set_wm_state(w, IconicState);
        }
        break;
    }
    return !trap.failed();
  }

  bool screen_size(int& width, int& height) override {
    if (dead_) return false;
    width = DisplayWidth(d_, DefaultScreen(d_));
    height = DisplayHeight(d_, DefaultScreen(d_));
    return true;
  }

  bool virtual_key(int vk, bool down) override {
    const KeySym keysym = keysym_for_virtual_key(vk);
    if (!has_input() || keysym == NoSymbol) return false;
    ErrorTrap trap(d_);
    KeyCode code = XKeysymToKeycode(d_, keysym);
    if (code == 0) code = lend_spare_key(keysym);
    if (code == 0) return false;
    XTestFakeKeyEvent(d_, code, down, CurrentTime);
    return !trap.failed();
  }

  bool layout_has_character(char32_t c) override {
    const KeySym keysym = keysym_for_character(c);
    Placement p;
    return !dead_ && keysym != NoSymbol && find_key(keysym, p);
  }
  bool layout_has_dead_key(DeadKey key) override {
    Placement p;
    return !dead_ && find_key(keysym_for_dead_key(key), p);
  }

  bool type_character(char32_t c) override {
    const KeySym keysym = keysym_for_character(c);
    if (!has_input() || keysym == NoSymbol) return false;
    return type_keysym(keysym, true);
  }
  bool type_dead_key(DeadKey key) override {
    if (!has_input()) return false;
    return type_keysym(keysym_for_dead_key(key), false);
  }

  bool character_key(char32_t c, bool down) override {
    KeySym keysym = keysym_for_character(c);
    if (!has_input() || keysym == NoSymbol) return false;
    ErrorTrap trap(d_);
    KeySym lower = 0, upper = 0;
    XConvertCase(keysym, &lower, &upper);
    Placement p;
    KeyCode code = find_key(lower, p) ? p.code : find_key(keysym, p) ? p.code : 0;
    if (code == 0) code = lend_spare_key(keysym);
    if (code == 0) return false;
    XTestFakeKeyEvent(d_, code, down, CurrentTime);
    return !trap.failed();
  }

  bool mouse_move(int x, int y) override {
    if (!has_input()) return false;
    ErrorTrap trap(d_);
    XTestFakeMotionEvent(d_, DefaultScreen(d_), x, y, CurrentTime);
    return !trap.failed();
  }
  bool mouse_button(bool down) override {
    if (!has_input()) return false;
    ErrorTrap trap(d_);
    XTestFakeButtonEvent(d_, 1, down, CurrentTime);
    return !trap.failed();
  }

 private:
  enum AtomName {
    kActive,
    kClientListStacking,
    kNetWmName,
    kUtf8String,
    kWmStateIcccm,
    kWmState,
    kHidden,
    kMaxVert,
    kMaxHorz,
    kFrameExtents,
    kSupportingWmCheck,
    kCloseWindow,
    kWmProtocols,
    kWmDeleteWindow,
    kCompoundText,
    kAtomCount
  };
  Atom atom(AtomName name) const { return atoms_[name]; }

  static void connection_lost(Display*, void* self) { static_cast<X11Desktop*>(self)->dead_ = true; }

  // A property of 32-bit items (windows, atoms, cardinals).
  bool read_cardinals(Window w, Atom property, Atom type, std::vector<unsigned long>& out) {
    out.clear();
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d_, w, property, 0, 4096, False, type, &actual, &format, &count, &after, &data) !=
        Success)
      return false;
    const bool ok = actual == type && format == 32 && data;
    if (ok)
      out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data) XFree(data);
    return ok;
  }

  bool read_text(Window w, Atom property, std::string& bytes, Atom& type) {
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    type = None;
    if (XGetWindowProperty(d_, w, property, 0, kTitleLongs, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success)
      return false;
    const bool ok = type != None && format == 8 && data;
    if (ok) bytes.assign(reinterpret_cast<const char*>(data), count);
    if (data) XFree(data);
    return ok;
  }

  // The title in UTF-8: the EWMH name when it is there and sound, else the
  // ICCCM name in whichever encoding its type says (Latin-1 when unsure).
  std::string read_title(Window w) {
    std::string bytes;
    Atom type = None;
    if (read_text(w, atom(kNetWmName), bytes, type) && !bytes.empty() && is_valid_utf8(bytes)) return bytes;
    if (!read_text(w, XA_WM_NAME, bytes, type)) return {};
    if (type == atom(kUtf8String) && is_valid_utf8(bytes)) return bytes;
    if (type == atom(kCompoundText) && bytes.find('\x1b') != std::string::npos) {
      XTextProperty property{reinterpret_cast<unsigned char*>(bytes.data()), type, 8, bytes.size()};
      char** list = nullptr;
      int count = 0;
      std::string text;
      if (Xutf8TextPropertyToTextList(d_, &property, &list, &count) >= Success && list) {
        for (int i = 0; i < count; ++i) text += list[i];
        XFreeStringList(list);
        if (is_valid_utf8(text)) return text;
      }
    }
    std::string text;  // Latin-1
    for (unsigned char c : bytes) {
      if (c == 0) break;
      if (c < 0x80) {
        text += static_cast<char>(c);
      } else {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
    return text;
  }

  long wm_state(Window w) {
    std::vector<unsigned long> state;
    Atom type = atom(kWmStateIcccm);
    if (!read_cardinals(w, type, type, state) || state.empty()) return WithdrawnState;
    return static_cast<long>(state[0]);
  }
  void set_wm_state(Window w, long state) {
    const long data[2] = {state, None};
    XChangeProperty(d_, w, atom(kWmStateIcccm), atom(kWmStateIcccm), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data), 2);
  }

  // The application's own window inside a window manager's frame: the
  // first one down the tree that carries WM_STATE; the frame itself when
  // none does (no window manager).
  Window client_of(Window top) {
    std::vector<Window> pending{top};
    for (size_t i = 0; i < pending.size() && i < 64; ++i) {
      std::vector<unsigned long> state;
      if (read_cardinals(pending[i], atom(kWmStateIcccm), atom(kWmStateIcccm), state)) return pending[i];
      Window root_back = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(d_, pending[i], &root_back, &parent, &children, &count) && children) {
        pending.insert(pending.end(), children, children + count);
        XFree(children);
      }
    }
    return top;
  }

  // The top-level window holding the focus, as a client window.
  bool focus_window_locked(uintptr_t& window) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d_, &focus, &revert);
    if (focus == None || focus == PointerRoot || focus == root_) return false;
    for (int depth = 0; depth < 64; ++depth) {
      Window root_back = 0, parent = 0, *children = nullptr;
      unsigned int count = 0;
      if (!XQueryTree(d_, focus, &root_back, &parent, &children, &count)) return false;
      if (children) XFree(children);
      if (parent == root_ || parent == 0) break;
      focus = parent;
    }
    window = client_of(focus);
    return true;
  }

  bool describe(Window w, DesktopWindow& info) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d_, w, &attributes) || attributes.c_class == InputOnly) return false;
    info.id = w;
    info.title = read_title(w);
    info.visible = attributes.map_state == IsViewable;
    info.minimised = wm_state(w) == IconicState;
    std::vector<unsigned long> net_state;
    if (read_cardinals(w, atom(kWmState), XA_ATOM, net_state))
      info.minimised =
          info.minimised || std::find(net_state.begin(), net_state.end(), atom(kHidden)) != net_state.end();
    return true;
  }

  bool window_manager_running() {
    std::vector<unsigned long> check, again;
    if (!read_cardinals(root_, atom(kSupportingWmCheck), XA_WINDOW, check) || check.empty()) return false;
    // The check window names itself when its manager is alive.
    ErrorTrap trap(d_);
    const bool alive = read_cardinals(check[0], atom(kSupportingWmCheck), XA_WINDOW, again) &&
                       !again.empty() && again[0] == check[0];
    return alive && !trap.failed();
  }

  void send_to_root(Window w, Atom type, std::initializer_list<long> values) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    int i = 0;
    for (long v : values) event.xclient.data.l[i++] = v;
    XSendEvent(d_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  }

  // Asked politely when the window speaks the protocol, through the window
  // manager when there is one, else the way window managers end a window
  // that does not listen: its connection is closed.
  void close(Window w, bool managed) {
    Atom* protocols = nullptr;
    int count = 0;
    bool polite = false;
    if (XGetWMProtocols(d_, w, &protocols, &count)) {
      polite = std::find(protocols, protocols + count, atom(kWmDeleteWindow)) != protocols + count;
      XFree(protocols);
    }
    if (polite) {
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = w;
      event.xclient.message_type = atom(kWmProtocols);
      event.xclient.format = 32;
      event.xclient.data.l[0] = static_cast<long>(atom(kWmDeleteWindow));
      event.xclient.data.l[1] = CurrentTime;
      XSendEvent(d_, w, False, NoEventMask, &event);
    } else if (managed) {
      send_to_root(w, atom(kCloseWindow), {CurrentTime, 2L, 0L, 0L, 0L});
    } else {
      XKillClient(d_, w);
    }
  }

  // Without a window manager we move the window ourselves, and keep its
  // size from before maximising so that NORMAL can give it back.
  void restore_unmanaged(Window w, bool maximise) {
    if (wm_state(w) == IconicState) set_wm_state(w, NormalState);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d_, w, &attributes)) return;
    if (maximise) {
      if (!saved_geometry_.count(w))
        saved_geometry_[w] = {attributes.x, attributes.y, attributes.x + attributes.width,
                              attributes.y + attributes.height};
      XMoveResizeWindow(d_, w, 0, 0, static_cast<unsigned>(DisplayWidth(d_, DefaultScreen(d_))),
                        static_cast<unsigned>(DisplayHeight(d_, DefaultScreen(d_))));
    } else if (auto it = saved_geometry_.find(w); it != saved_geometry_.end()) {
      const ScreenRect r = it->second;
      saved_geometry_.erase(it);
      XMoveResizeWindow(d_, w, r.left, r.top, static_cast<unsigned>(r.right - r.left),
                        static_cast<unsigned>(r.bottom - r.top));
    }
    XMapRaised(d_, w);
    XSync(d_, False);
    XSetInputFocus(d_, w, RevertToPointerRoot, CurrentTime);
  }

  // Where a keysym sits on the current layout: its key and the shift level
  // (0 plain, 1 Shift, 2 third level, 3 both).
  struct Placement {
    KeyCode code = 0;
    int level = 0;
  };
  bool find_key(KeySym keysym, Placement& out) {
    if (keysym == NoSymbol) return false;
    XkbStateRec state;
    const int group = XkbGetState(d_, XkbUseCoreKbd, &state) == Success ? state.group : 0;
    int min_code = 0, max_code = 0;
    XDisplayKeycodes(d_, &min_code, &max_code);
    const KeySym alternate = keysym < 0x100 ? 0x01000000 + keysym : NoSymbol;
    for (int level = 0; level < 4; ++level) {
      if (level >= 2 && level_three_key() == 0) break;
      for (int code = min_code; code <= max_code; ++code) {
        const KeySym found = XkbKeycodeToKeysym(d_, static_cast<KeyCode>(code), group, level);
        if (found != NoSymbol && (found == keysym || found == alternate)) {
          out = {static_cast<KeyCode>(code), level};
          return true;
        }
      }
    }
    return false;
  }
  KeyCode level_three_key() {
    KeyCode code = XKeysymToKeycode(d_, XK_ISO_Level3_Shift);
    return code ? code : XKeysymToKeycode(d_, XK_Mode_switch);
  }

  bool type_keysym(KeySym keysym, bool may_borrow) {
    ErrorTrap trap(d_);
    Placement p;
    if (!find_key(keysym, p)) {
      if (!may_borrow) return false;
      p = {lend_spare_key(keysym), 0};
      if (p.code == 0) return false;
    }
    const KeyCode shift = XKeysymToKeycode(d_, XK_Shift_L);
    const KeyCode third = level_three_key();
    const bool with_shift = (p.level & 1) && shift;
    const bool with_third = (p.level & 2) && third;
    if (with_shift) XTestFakeKeyEvent(d_, shift, True, CurrentTime);
    if (with_third) XTestFakeKeyEvent(d_, third, True, CurrentTime);
    XTestFakeKeyEvent(d_, p.code, True, CurrentTime);
    XTestFakeKeyEvent(d_, p.code, False, CurrentTime);
    if (with_third) XTestFakeKeyEvent(d_, third, False, CurrentTime);
    if (with_shift) XTestFakeKeyEvent(d_, shift, False, CurrentTime);
    return !trap.failed();
  }

  // A key with no symbols of its own gets the keysym for as long as we run
  // (or until every spare key is in use and the oldest is lent again): a
  // program reads the symbol when it handles the event, which may be well
  // after we sent it, so giving the key back at once would lose the letter.
  KeyCode lend_spare_key(KeySym keysym) {
    for (const auto& [code, sym] : lent_)
      if (sym == keysym) return code;
    if (spare_.empty() && !spares_found_) find_spare_keys();
    if (spare_.empty() && lent_.empty()) return 0;
    KeyCode code;
    if (!spare_.empty()) {
      code = spare_.back();
      spare_.pop_back();
    } else {
      code = lent_.front().first;
      lent_.erase(lent_.begin());
    }
    KeySym symbols[2] = {keysym, keysym};
    XChangeKeyboardMapping(d_, code, 2, symbols, 1);
    XSync(d_, False);
    lent_.emplace_back(code, keysym);
    return code;
  }
  void find_spare_keys() {
    spares_found_ = true;
    int min_code = 0, max_code = 0, per_code = 0;
    XDisplayKeycodes(d_, &min_code, &max_code);
    KeySym* map = XGetKeyboardMapping(d_, static_cast<KeyCode>(min_code), max_code - min_code + 1, &per_code);
    if (!map) return;
    for (int code = max_code; code >= min_code; --code) {
      const KeySym* row = map + (code - min_code) * per_code;
      if (std::all_of(row, row + per_code, [](KeySym s) { return s == NoSymbol; }))
        spare_.push_back(static_cast<KeyCode>(code));
    }
    std::reverse(spare_.begin(), spare_.end());  // lend the highest first
    XFree(map);
  }
  void give_back_spare_keys() {
    if (lent_.empty()) return;
    ErrorTrap trap(d_);
    for (const auto& lent : lent_) {
      KeySym none[2] = {NoSymbol, NoSymbol};
      XChangeKeyboardMapping(d_, lent.first, 2, none, 1);
    }
    lent_.clear();
  }

  Display* d_;
  Window root_;
  bool dead_ = false;
  bool xtest_ = false;
  std::array<Atom, kAtomCount> atoms_{};
  std::map<Window, ScreenRect> saved_geometry_;
  bool spares_found_ = false;
  std::vector<KeyCode> spare_;
  std::vector<std::pair<KeyCode, KeySym>> lent_;  // oldest first
};

}  // namespace

std::unique_ptr<Desktop> make_x11_desktop() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  return std::make_unique<X11Desktop>(display);
}

}  // namespace cantoria::platform
