// The desktop's accessibility service: which window came to the front and
// which element took the keyboard focus, and what an element says about
// itself (name, role, state, value, where it is on the screen).
//
// Roles are given as numbers of one fixed table (kRole... below), the ones
// scripts written for other systems already compare against; every backend
// maps its own roles onto it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cantoria::platform {

// What an event was about.
inline constexpr uint32_t kForegroundChanged = 3;
inline constexpr uint32_t kFocusChanged = 0x8005;

// The role numbers. 0 means no role.
enum AccessibleRole : int32_t {
  kRoleTitleBar = 1,
  kRoleMenuBar = 2,
  kRoleScrollBar = 3,
  kRoleGrip = 4,
  kRoleSound = 5,
  kRoleCursor = 6,
  kRoleCaret = 7,
  kRoleAlert = 8,
  kRoleWindow = 9,
  kRoleClient = 10,
  kRoleMenuPopup = 11,
  kRoleMenuItem = 12,
  kRoleToolTip = 13,
  kRoleApplication = 14,
  kRoleDocument = 15,
  kRolePane = 16,
  kRoleChart = 17,
  kRoleDialog = 18,
  kRoleBorder = 19,
  kRoleGrouping = 20,
  kRoleSeparator = 21,
  kRoleToolBar = 22,
  kRoleStatusBar = 23,
  kRoleTable = 24,
  kRoleColumnHeader = 25,
  kRoleRowHeader = 26,
  kRoleColumn = 27,
  kRoleRow = 28,
  kRoleCell = 29,
  kRoleLink = 30,
  kRoleHelpBalloon = 31,
  kRoleCharacter = 32,
  kRoleList = 33,
  kRoleListItem = 34,
  kRoleOutline = 35,
  kRoleOutlineItem = 36,
  kRolePageTab = 37,
  kRolePropertyPage = 38,
  kRoleIndicator = 39,
  kRoleGraphic = 40,
  kRoleStaticText = 41,
  kRoleText = 42,
  kRolePushButton = 43,
  kRoleCheckButton = 44,
  kRoleRadioButton = 45,
  kRoleComboBox = 46,
  kRoleDropList = 47,
  kRoleProgressBar = 48,
  kRoleDial = 49,
  kRoleHotKeyField = 50,
  kRoleSlider = 51,
  kRoleSpinButton = 52,
  kRoleDiagram = 53,
  kRoleAnimation = 54,
  kRoleEquation = 55,
  kRoleButtonDropDown = 56,
  kRoleButtonMenu = 57,
  kRoleButtonDropDownGrid = 58,
  kRoleWhiteSpace = 59,
  kRolePageTabList = 60,
  kRoleClock = 61,
  kRoleSplitButton = 62,
  kRoleIpAddress = 63,
  kRoleOutlineButton = 64,
};

// What one element told. Each part is present only when the service
// answered for it.
struct AccessibleInfo {
  bool has_area = false;
  int32_t left = 0, top = 0, width = 0, height = 0;  // screen pixels
  bool has_name = false;
  std::string name;  // UTF-8
  bool has_role = false;
  int32_t role = 0;
  bool has_state = false;
  bool checked = false;
  bool unavailable = false;
  bool has_value = false;
  std::string value;  // UTF-8
};

class AccessibleObject {
 public:
  virtual ~AccessibleObject() = default;
  // False when the element is gone (its program closed it or ended).
  virtual bool read(AccessibleInfo& out) = 0;
};

struct AccessibilityEvent {
  uint32_t event = 0;  // kForegroundChanged or kFocusChanged
  std::shared_ptr<AccessibleObject> object;
};

// Used on the user-interface thread only. Events are taken in only while
// the program asks for them (take_events), never behind its back.
class AccessibilityService {
 public:
  virtual ~AccessibilityService() = default;
  // Starts or stops listening; false when the desktop has no such service.
  virtual bool listen(bool on) = 0;
  // The events that arrived since the last call, oldest first.
  virtual void take_events(std::vector<AccessibilityEvent>& out) = 0;
  // The innermost element at a screen point; null when there is none.
  virtual std::shared_ptr<AccessibleObject> object_at(int x, int y) = 0;
};

// The desktop's service when its accessibility bus is reachable, else one
// that hears nothing and finds nothing.
std::unique_ptr<AccessibilityService> make_accessibility_service();

}  // namespace cantoria::platform
