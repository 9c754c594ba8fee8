// Sonara.ini: where it is, how a value is read (with the "@" path
// shorthands), and the settings derived from it.
#pragma once

#include <string>
#include <string_view>

#include "console/speed_settings.h"

namespace cantoria {

struct Runtime;

struct ConfigState {
  SpeedSettings speed;  // for the current speed, see read_speed_settings
};

std::string find_config_dir(Runtime& rt);
// The lookup every module uses. Missing keys give the empty string.
std::string read_config_value(Runtime& rt, std::string_view section, std::string_view key);
// Signed decimal with optional blanks, sign, "$" or "0x" hexadecimal.
bool parse_config_number(std::string_view text, int& value);
// Reads a number; a missing or malformed value gives fallback.
int read_config_int(Runtime& rt, std::string_view section, std::string_view key, int fallback);
bool read_registry_string(Runtime& rt, std::string_view path, std::string& value);
// Fills rt.config.speed from the SINTETIZADOR keys of speed 1-5.
void read_speed_settings(Runtime& rt, int speed);

}  // namespace cantoria
