// Power information from the kernel's power-supply class.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/headless/headless.h"

namespace cantoria::platform {
namespace {

std::string read_first_line(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

class PosixSystem : public System {
 public:
  explicit PosixSystem(std::string folder) : folder_(std::move(folder)) {}

  bool power_status(int& percent, bool& on_mains) override {
    percent = -1;
    on_mains = false;
    bool battery = false, mains = false;
    std::error_code ec;
    const std::filesystem::path root(folder_);
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
      const std::string type = read_first_line(entry.path() / "type");
      if (type == "Battery" && !battery) {
        const std::string capacity = read_first_line(entry.path() / "capacity");
        if (!capacity.empty() && capacity.find_first_not_of("0123456789") == std::string::npos &&
            capacity.size() <= 3) {
          percent = std::stoi(capacity);
          battery = true;
        }
      } else if (type == "Mains") {
        mains = true;
        if (read_first_line(entry.path() / "online") == "1") on_mains = true;
      }
    }
    if (!battery && !mains) return false;
    if (!mains) on_mains = false;
    return true;
  }

 private:
  std::string folder_;
};

}  // namespace

std::unique_ptr<System> create_posix_system() {
  return create_power_supply_system("/sys/class/power_supply");
}

std::unique_ptr<System> create_power_supply_system(const std::string& folder) {
  return std::make_unique<PosixSystem>(folder);
}

int64_t limit_file_size(int64_t bytes) {
  // Past the limit the kernel shortens the write, then fails it with EFBIG
  // and sends SIGXFSZ, which would end the process before the program
  // could report the failure.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit {};
  getrlimit(RLIMIT_FSIZE, &limit);
  const int64_t before = limit.rlim_cur == RLIM_INFINITY ? -1 : static_cast<int64_t>(limit.rlim_cur);
  limit.rlim_cur = bytes < 0 ? limit.rlim_max : std::min<rlim_t>(static_cast<rlim_t>(bytes), limit.rlim_max);
  setrlimit(RLIMIT_FSIZE, &limit);
  return before;
}

}  // namespace cantoria::platform
