// Power information from the system's power status.
#include <windows.h>

#include "platform/backend.h"
#include "platform/headless/headless.h"

namespace cantoria::platform {
namespace {

class WinSystem : public System {
 public:
  bool power_status(int& percent, bool& on_mains) override {
    percent = -1;
    on_mains = false;
    SYSTEM_POWER_STATUS status{};
    if (!GetSystemPowerStatus(&status)) return false;
    // 128: no battery; 255: unknown.
    const bool battery = status.BatteryFlag != 128 && status.BatteryFlag != 255;
    if (battery && status.BatteryLifePercent <= 100) percent = status.BatteryLifePercent;
    if (status.ACLineStatus == 255 && !battery) return false;
    on_mains = status.ACLineStatus == 1;
    return true;
  }
};

}  // namespace

std::unique_ptr<System> create_posix_system() {
  return std::make_unique<WinSystem>();
}

// The system keeps no file-size limit for a process: that fault stays off
// here.
int64_t limit_file_size(int64_t) {
  return -1;
}

}  // namespace cantoria::platform
