// The real clock: monotonic milliseconds, local time and sleeping.
#include <windows.h>

#include "platform/backend.h"

namespace cantoria::platform {

LocalTime to_local_time(const std::tm& tm, int millisecond) {
  LocalTime lt;
  lt.year = tm.tm_year + 1900;
  lt.month = tm.tm_mon + 1;
  lt.day = tm.tm_mday;
  lt.day_of_week = tm.tm_wday;
  lt.hour = tm.tm_hour;
  lt.minute = tm.tm_min;
  lt.second = tm.tm_sec;
  lt.millisecond = millisecond;
  return lt;
}

namespace {

class WinClock : public Clock {
 public:
  uint64_t now_ms() override { return GetTickCount64(); }

  LocalTime local_time() override {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    LocalTime lt;
    lt.year = st.wYear;
    lt.month = st.wMonth;
    lt.day = st.wDay;
    lt.day_of_week = st.wDayOfWeek;
    lt.hour = st.wHour;
    lt.minute = st.wMinute;
    lt.second = st.wSecond;
    lt.millisecond = st.wMilliseconds;
    return lt;
  }

  void sleep_ms(uint32_t ms) override { Sleep(ms); }
};

}  // namespace

// The backends know the system's real clock by this name on every system.
std::unique_ptr<Clock> create_posix_clock() {
  return std::make_unique<WinClock>();
}

}  // namespace cantoria::platform
