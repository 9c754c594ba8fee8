// The real clock: monotonic milliseconds, local time and sleeping.
#include <cerrno>
#include <ctime>

#include "platform/backend.h"

namespace cantoria::platform {

// Converts the broken-down time from localtime_r into LocalTime. tm_year counts from 1900 and
// tm_mon from 0, so both are shifted: month 0 becomes 1. day_of_week keeps tm's 0 for Sunday.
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

class PosixClock : public Clock {
 public:
  uint64_t now_ms() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Whole seconds times 1000, plus nanoseconds cut down to milliseconds: 5 s and 999999999 ns
    // give 5999. The clock is monotonic, so setting the wall clock does not move it.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec / 1000000);
  }

  LocalTime local_time() override {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    // The milliseconds come from the same reading as the seconds, so the two agree.
    return to_local_time(tm, static_cast<int>(ts.tv_nsec / 1000000));
  }

  void sleep_ms(uint32_t ms) override {
    // Splits into whole seconds and the nanosecond rest, so 2500 ms becomes 2 s and 500000000 ns.
    timespec left{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    // A signal cuts nanosleep short; sleep the rest.
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
  }
};

}  // namespace

std::unique_ptr<Clock> create_posix_clock() {
  return std::make_unique<PosixClock>();
}

}  // namespace cantoria::platform
