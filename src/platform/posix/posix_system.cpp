// Power information from the kernel's power-supply class.
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/backend.h"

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
  bool power_status(int& percent, bool& on_mains) override {
    percent = -1;
    on_mains = false;
    bool battery = false, mains = false;
    std::error_code ec;
    const std::filesystem::path root("/sys/class/power_supply");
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
};

}  // namespace

std::unique_ptr<System> create_posix_system() {
  return std::make_unique<PosixSystem>();
}

}  // namespace cantoria::platform
