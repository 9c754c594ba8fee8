// The desktop's accessibility events as the script sees them (a ring of the
// last 100 focus and foreground changes, and the one element the script
// looked at last) and the contacts wired to the parallel port.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/accessibility.h"
#include "platform/port_sensor.h"

namespace cantoria {

struct ConsoleRuntime;
struct SpeechRuntime;

inline constexpr int kEventRingSize = 100;

struct RecordedEvent {
  uint32_t event = 0;
  std::shared_ptr<platform::AccessibleObject> object;
};

struct AccessibilityState {
  // Writing never looks at the read position: 100 unread events make the
  // ring look empty again, and older unread ones are overwritten.
  std::array<RecordedEvent, kEventRingSize> ring;
  int write = 0, read = 0;
  int listeners = 0;  // MONITORA minus FIM; events are kept while above 0

  // Made on first use; tests put a fake one here first.
  std::unique_ptr<platform::AccessibilityService> service;

  // The element taken by the last CHECA or CAPTURA, and what it told (all
  // Windows-1252). The area is kept from an earlier element when the new
  // one has none.
  std::shared_ptr<platform::AccessibleObject> current;
  std::string name, role_text, state_text, value;
  int32_t role = 0;
  int32_t left = 0, top = 0, width = 0, height = 0;

  // The port library, loaded by the first SENSOR that finds it.
  std::unique_ptr<platform::PortLibrary> port;
  // Loads it; empty: the library of that name. Tests put a fake one here.
  std::function<std::unique_ptr<platform::PortLibrary>(std::string& error)> load_port;
  uint8_t baseline = 0;
  std::array<bool, 32> contacts{};
};

// The name of a role number as the system speaks it (empty for 0 and for
// numbers it does not know).
std::string_view role_text(int32_t role);

void access_monitor_start(AccessibilityState& st);
void access_monitor_stop(AccessibilityState& st);
// Moves the events that arrived into the ring. Called where the commands
// pump.
void access_pump(ConsoleRuntime& rt, AccessibilityState& st);
// Takes the next recorded event's element and reads it; false when the
// ring was empty or the element is gone (then no element is current).
bool access_check(ConsoleRuntime& rt, AccessibilityState& st);
// Takes the element at a screen point and reads it (none: only the
// clearing).
void access_capture(AccessibilityState& st, int x, int y);

// Scans the contacts (loading the library first when needed; without it
// the message is said and the earlier scan stands) and gives the number of
// the lowest closed one, 0 when none is.
int sensor_read(SpeechRuntime& rt, AccessibilityState& st);

}  // namespace cantoria
