// The accessibility service on AT-SPI2 (libatspi). The library talks over
// its own bus; its messages are read only when the program asks for events
// (take_events turns GLib's main context, which the library's event queue
// is tied to, and which nothing else in this program uses), so events are
// handled on the user-interface thread and only while the program pumps.
//
// Role table: every AT-SPI role maps to one of the role numbers of
// platform/accessibility.h, the nearest in meaning; roles with no near
// match are reported as a client area (kRoleClient), and only an object
// without a role at all gives 0.
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/accessibility.h"

#if defined(CANTORIA_HAVE_ATSPI)
#include <atspi/atspi.h>
#endif

namespace cantoria::platform {
namespace {

class NullAccessibility final : public AccessibilityService {
 public:
  bool listen(bool) override { return false; }
  void take_events(std::vector<AccessibilityEvent>&) override {}
  std::shared_ptr<AccessibleObject> object_at(int, int) override { return nullptr; }
};

#if defined(CANTORIA_HAVE_ATSPI)

struct RoleRow {
  AtspiRole atspi;
  int32_t number;
};

constexpr RoleRow kRoles[] = {
    {ATSPI_ROLE_ALERT, kRoleAlert},
    {ATSPI_ROLE_NOTIFICATION, kRoleAlert},
    {ATSPI_ROLE_ANIMATION, kRoleAnimation},
    {ATSPI_ROLE_APPLICATION, kRoleApplication},
    {ATSPI_ROLE_CALENDAR, kRoleClient},
    {ATSPI_ROLE_CANVAS, kRoleGraphic},
    {ATSPI_ROLE_DRAWING_AREA, kRoleGraphic},
    {ATSPI_ROLE_IMAGE, kRoleGraphic},
    {ATSPI_ROLE_ICON, kRoleGraphic},
    {ATSPI_ROLE_DESKTOP_ICON, kRoleGraphic},
    {ATSPI_ROLE_CHART, kRoleChart},
    {ATSPI_ROLE_CHECK_BOX, kRoleCheckButton},
    {ATSPI_ROLE_CHECK_MENU_ITEM, kRoleMenuItem},
    {ATSPI_ROLE_RADIO_MENU_ITEM, kRoleMenuItem},
    {ATSPI_ROLE_TEAROFF_MENU_ITEM, kRoleMenuItem},
    {ATSPI_ROLE_MENU_ITEM, kRoleMenuItem},
    {ATSPI_ROLE_MENU, kRoleMenuPopup},
    {ATSPI_ROLE_POPUP_MENU, kRoleMenuPopup},
    {ATSPI_ROLE_MENU_BAR, kRoleMenuBar},
    {ATSPI_ROLE_COLUMN_HEADER, kRoleColumnHeader},
    {ATSPI_ROLE_TABLE_COLUMN_HEADER, kRoleColumnHeader},
    {ATSPI_ROLE_ROW_HEADER, kRoleRowHeader},
    {ATSPI_ROLE_TABLE_ROW_HEADER, kRoleRowHeader},
    {ATSPI_ROLE_COMBO_BOX, kRoleComboBox},
    {ATSPI_ROLE_DIAL, kRoleDial},
    {ATSPI_ROLE_DIALOG, kRoleDialog},
    {ATSPI_ROLE_FILE_CHOOSER, kRoleDialog},
    {ATSPI_ROLE_FONT_CHOOSER, kRoleDialog},
    {ATSPI_ROLE_COLOR_CHOOSER, kRoleDialog},
    {ATSPI_ROLE_DOCUMENT_FRAME, kRoleDocument},
    {ATSPI_ROLE_DOCUMENT_TEXT, kRoleDocument},
    {ATSPI_ROLE_DOCUMENT_WEB, kRoleDocument},
    {ATSPI_ROLE_DOCUMENT_EMAIL, kRoleDocument},
    {ATSPI_ROLE_DOCUMENT_SPREADSHEET, kRoleDocument},
    {ATSPI_ROLE_DOCUMENT_PRESENTATION, kRoleDocument},
    {ATSPI_ROLE_FRAME, kRoleWindow},
    {ATSPI_ROLE_WINDOW, kRoleWindow},
    {ATSPI_ROLE_INTERNAL_FRAME, kRoleWindow},
    {ATSPI_ROLE_GROUPING, kRoleGrouping},
    {ATSPI_ROLE_FORM, kRoleGrouping},
    {ATSPI_ROLE_LABEL, kRoleStaticText},
    {ATSPI_ROLE_STATIC, kRoleStaticText},
    {ATSPI_ROLE_CAPTION, kRoleStaticText},
    {ATSPI_ROLE_HEADING, kRoleStaticText},
    {ATSPI_ROLE_PARAGRAPH, kRoleStaticText},
    {ATSPI_ROLE_ACCELERATOR_LABEL, kRoleStaticText},
    {ATSPI_ROLE_LINK, kRoleLink},
    {ATSPI_ROLE_LIST, kRoleList},
    {ATSPI_ROLE_LIST_BOX, kRoleList},
    {ATSPI_ROLE_LIST_ITEM, kRoleListItem},
    {ATSPI_ROLE_TREE, kRoleOutline},
    {ATSPI_ROLE_TREE_TABLE, kRoleOutline},
    {ATSPI_ROLE_TREE_ITEM, kRoleOutlineItem},
    {ATSPI_ROLE_PAGE_TAB, kRolePageTab},
    {ATSPI_ROLE_PAGE_TAB_LIST, kRolePageTabList},
    {ATSPI_ROLE_PANEL, kRolePane},
    {ATSPI_ROLE_FILLER, kRolePane},
    {ATSPI_ROLE_SCROLL_PANE, kRolePane},
    {ATSPI_ROLE_SPLIT_PANE, kRolePane},
    {ATSPI_ROLE_ROOT_PANE, kRolePane},
    {ATSPI_ROLE_LAYERED_PANE, kRolePane},
    {ATSPI_ROLE_GLASS_PANE, kRolePane},
    {ATSPI_ROLE_OPTION_PANE, kRolePane},
    {ATSPI_ROLE_DIRECTORY_PANE, kRolePane},
    {ATSPI_ROLE_VIEWPORT, kRolePane},
    {ATSPI_ROLE_SECTION, kRolePane},
    {ATSPI_ROLE_PAGE, kRolePropertyPage},
    {ATSPI_ROLE_PROGRESS_BAR, kRoleProgressBar},
    {ATSPI_ROLE_LEVEL_BAR, kRoleProgressBar},
    {ATSPI_ROLE_PUSH_BUTTON, kRolePushButton},
    {ATSPI_ROLE_TOGGLE_BUTTON, kRolePushButton},
    {ATSPI_ROLE_PUSH_BUTTON_MENU, kRoleButtonMenu},
    {ATSPI_ROLE_RADIO_BUTTON, kRoleRadioButton},
    {ATSPI_ROLE_SCROLL_BAR, kRoleScrollBar},
    {ATSPI_ROLE_SEPARATOR, kRoleSeparator},
    {ATSPI_ROLE_SLIDER, kRoleSlider},
    {ATSPI_ROLE_SPIN_BUTTON, kRoleSpinButton},
    {ATSPI_ROLE_STATUS_BAR, kRoleStatusBar},
    {ATSPI_ROLE_INFO_BAR, kRoleStatusBar},
    {ATSPI_ROLE_TABLE, kRoleTable},
    {ATSPI_ROLE_TABLE_CELL, kRoleCell},
    {ATSPI_ROLE_TABLE_ROW, kRoleRow},
    {ATSPI_ROLE_TEXT, kRoleText},
    {ATSPI_ROLE_ENTRY, kRoleText},
    {ATSPI_ROLE_PASSWORD_TEXT, kRoleText},
    {ATSPI_ROLE_TERMINAL, kRoleText},
    {ATSPI_ROLE_EDITBAR, kRoleText},
    {ATSPI_ROLE_AUTOCOMPLETE, kRoleComboBox},
    {ATSPI_ROLE_TOOL_BAR, kRoleToolBar},
    {ATSPI_ROLE_TOOL_TIP, kRoleToolTip},
    {ATSPI_ROLE_TITLE_BAR, kRoleTitleBar},
    {ATSPI_ROLE_TIMER, kRoleClock},
    {ATSPI_ROLE_MATH, kRoleEquation},
};

int32_t role_number(AtspiRole role) {
  if (role == ATSPI_ROLE_INVALID) return 0;
  for (const RoleRow& r : kRoles)
    if (r.atspi == role) return r.number;
  return kRoleClient;
}

// Takes the text and frees it.
std::string take_text(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

bool failed(GError*& error) {
  if (!error) return false;
  g_clear_error(&error);
  return true;
}

class AtspiObject final : public AccessibleObject {
 public:
  explicit AtspiObject(AtspiAccessible* accessible) : accessible_(accessible) {}  // takes the reference
  ~AtspiObject() override { g_object_unref(accessible_); }

  bool read(AccessibleInfo& out) override {
    GError* error = nullptr;
    const AtspiRole role = atspi_accessible_get_role(accessible_, &error);
    if (failed(error)) return false;
    AtspiStateSet* states = atspi_accessible_get_state_set(accessible_);
    if (states && atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT)) {
      g_object_unref(states);
      return false;
    }
    if (AtspiComponent* component = atspi_accessible_get_component_iface(accessible_)) {
      if (AtspiRect* r = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, &error)) {
        out.has_area = true;
        out.left = r->x;
        out.top = r->y;
        out.width = r->width;
        out.height = r->height;
        g_free(r);
      }
      failed(error);
      g_object_unref(component);
    }
    gchar* name = atspi_accessible_get_name(accessible_, &error);
    if (!failed(error)) {
      out.has_name = true;
      out.name = take_text(name);
    }
    out.has_role = true;
    out.role = role_number(role);
    if (states) {
      out.has_state = true;
      out.checked = atspi_state_set_contains(states, ATSPI_STATE_CHECKED);
      out.unavailable = !atspi_state_set_contains(states, ATSPI_STATE_ENABLED);
      g_object_unref(states);
    }
    read_value(role, out);
    return true;
  }

 private:
  // A number for elements that hold one, the text of the fields one types
  // into (never of a password field).
  void read_value(AtspiRole role, AccessibleInfo& out) {
    GError* error = nullptr;
    if (AtspiValue* value = atspi_accessible_get_value_iface(accessible_)) {
      const double v = atspi_value_get_current_value(value, &error);
      g_object_unref(value);
      if (failed(error)) return;
      char text[64];
      if (v == static_cast<double>(static_cast<long long>(v)))
        snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
      else
        snprintf(text, sizeof text, "%g", v);
      out.has_value = true;
      out.value = text;
      return;
    }
    if (role != ATSPI_ROLE_TEXT && role != ATSPI_ROLE_ENTRY && role != ATSPI_ROLE_EDITBAR) return;
    if (AtspiText* text = atspi_accessible_get_text_iface(accessible_)) {
      gchar* contents = atspi_text_get_text(text, 0, -1, &error);
      g_object_unref(text);
      if (failed(error)) return;
      out.has_value = true;
      out.value = take_text(contents);
    }
  }

  AtspiAccessible* accessible_;
};

bool contains(AtspiAccessible* a, int x, int y) {
  GError* error = nullptr;
  AtspiComponent* c = atspi_accessible_get_component_iface(a);
  if (!c) return false;
  const gboolean inside = atspi_component_contains(c, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
  g_object_unref(c);
  return !failed(error) && inside;
}

bool has_state(AtspiAccessible* a, AtspiStateType state) {
  AtspiStateSet* s = atspi_accessible_get_state_set(a);
  if (!s) return false;
  const bool yes = atspi_state_set_contains(s, state);
  g_object_unref(s);
  return yes;
}

class AtspiService final : public AccessibilityService {
 public:
  AtspiService() = default;
  ~AtspiService() override {
    listen(false);
    drain(nullptr);
  }

  bool listen(bool on) override {
    if (on == (listener_ != nullptr)) return true;
    GError* error = nullptr;
    if (!on) {
      for (const char* type : kEventTypes)
        atspi_event_listener_deregister(listener_, type, &error), failed(error);
      g_object_unref(listener_);
      listener_ = nullptr;
      return true;
    }
    listener_ = atspi_event_listener_new(&AtspiService::on_event, this, nullptr);
    bool ok = true;
    for (const char* type : kEventTypes)
      ok = atspi_event_listener_register(listener_, type, &error) && ok, failed(error);
    return ok;
  }

  void take_events(std::vector<AccessibilityEvent>& out) override { drain(&out); }

  std::shared_ptr<AccessibleObject> object_at(int x, int y) override {
    AtspiAccessible* top = top_window_at(x, y);
    if (!top) return nullptr;
    // Down to the innermost element under the point.
    for (int depth = 0; depth < 64; ++depth) {
      AtspiComponent* c = atspi_accessible_get_component_iface(top);
      if (!c) break;
      GError* error = nullptr;
      AtspiAccessible* inner =
          atspi_component_get_accessible_at_point(c, x, y, ATSPI_COORD_TYPE_SCREEN, &error);
      g_object_unref(c);
      if (failed(error) || !inner || inner == top) {
        if (inner) g_object_unref(inner);
        break;
      }
      g_object_unref(top);
      top = inner;
    }
    return std::make_shared<AtspiObject>(top);
  }

 private:
  static constexpr const char* kEventTypes[] = {"object:state-changed:focused", "window:activate"};

  static void on_event(AtspiEvent* event, void* self) {
    static_cast<AtspiService*>(self)->record(event);
    g_boxed_free(ATSPI_TYPE_EVENT, event);
  }

  // Also called while a reading of an element waits for its answer (the
  // library turns the context then too): such events wait in events_.
  void record(AtspiEvent* event) {
    if (!listener_ || !event->source || !event->type) return;
    const std::string type = event->type;
    uint32_t number = 0;
    if (type.rfind("window:activate", 0) == 0) {
      number = kForegroundChanged;
    } else if (type.rfind("object:state-changed:focused", 0) == 0 && event->detail1 == 1) {
      number = kFocusChanged;
    } else {
      return;
    }
    g_object_ref(event->source);
    events_.push_back({number, std::make_shared<AtspiObject>(event->source)});
  }

  // Turns the context until nothing is left to do; the events that came go
  // to out (dropped when out is null).
  void drain(std::vector<AccessibilityEvent>* out) {
    for (int i = 0; i < 10000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    if (out)
      out->insert(out->end(), std::make_move_iterator(events_.begin()),
                  std::make_move_iterator(events_.end()));
    events_.clear();
  }

  // The program window under the point, the active one first.
  AtspiAccessible* top_window_at(int x, int y) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop) return nullptr;
    AtspiAccessible* found = nullptr;
    GError* error = nullptr;
    const gint apps = atspi_accessible_get_child_count(desktop, &error);
    for (gint a = 0; !failed(error) && a < apps; ++a) {
      AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, &error);
      if (failed(error) || !app) continue;
      const gint windows = atspi_accessible_get_child_count(app, &error);
      for (gint w = 0; !failed(error) && w < windows; ++w) {
        AtspiAccessible* win = atspi_accessible_get_child_at_index(app, w, &error);
        if (failed(error) || !win) continue;
        if (!has_state(win, ATSPI_STATE_SHOWING) || !contains(win, x, y)) {
          g_object_unref(win);
          continue;
        }
        const bool active = has_state(win, ATSPI_STATE_ACTIVE);
        if (found) g_object_unref(found);
        found = win;
        if (active) break;
      }
      g_object_unref(app);
      if (found && has_state(found, ATSPI_STATE_ACTIVE)) break;
    }
    g_object_unref(desktop);
    return found;
  }

  AtspiEventListener* listener_ = nullptr;
  std::vector<AccessibilityEvent> events_;
};

// Without a session bus the library cannot find the accessibility bus and
// complains on every call; it is not even started then.
bool bus_reachable() {
  return std::getenv("AT_SPI_BUS_ADDRESS") || std::getenv("DBUS_SESSION_BUS_ADDRESS");
}

#endif

}  // namespace

std::unique_ptr<AccessibilityService> make_accessibility_service() {
#if defined(CANTORIA_HAVE_ATSPI)
  if (bus_reachable()) {
    const int status = atspi_init();
    if (status == 0 || status == 1) {
      // A desktop that answers shows the bus is really there.
      if (AtspiAccessible* desktop = atspi_get_desktop(0)) {
        GError* error = nullptr;
        atspi_accessible_get_child_count(desktop, &error);
        g_object_unref(desktop);
        if (!failed(error)) return std::make_unique<AtspiService>();
      }
    }
  }
#endif
  return std::make_unique<NullAccessibility>();
}

}  // namespace cantoria::platform
