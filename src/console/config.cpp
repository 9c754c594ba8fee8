// Interim configuration: every key is missing.
#include "console/config.h"

namespace cantoria {

std::string find_config_dir(Runtime&) { return {}; }
std::string read_config_value(Runtime&, std::string_view, std::string_view) { return {}; }
bool parse_config_number(std::string_view, int&) { return false; }
int read_config_int(Runtime&, std::string_view, std::string_view, int fallback) { return fallback; }
bool read_registry_string(Runtime&, std::string_view, std::string&) { return false; }

}  // namespace cantoria

namespace cantoria {
void read_speed_settings(Runtime&, int) {}
}  // namespace cantoria
