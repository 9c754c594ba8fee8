// Sonara.ini: where it is, how a value is read (with the "@" path
// shorthands), and the settings derived from it.
//
// On Linux the user's file is $XDG_CONFIG_HOME/Sonara/Sonara.ini (default
// ~/.config/Sonara/Sonara.ini); the "system" file, which plays the part of
// the Windows directory's copy, is the shipped default next to the program
// (or <prefix>/share/cantoria/Sonara.ini when installed). The runner's
// --config replaces the user's file.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "config/build_variant.h"
#include "config/speed_settings.h"
#include "platform/filesystem.h"

namespace cantoria {



// Values of one INI file, by upper-cased "SECTION\nKEY" (Windows-1252).
struct IniData {
  std::unordered_map<std::string, std::string> values;
};

// One file read from disk, kept until the file changes.
struct IniCacheEntry {
  std::string path;  // native
  bool present = false;
  platform::ChangeStamp stamp;  // of the file as it was parsed
  IniData data;
};

struct ConfigState {
  // What this program is built as; set by main before the modules start.
  BuildVariant variant;
  std::string file_override;  // --config: use this Sonara.ini (native)
  SpeedSettings speed;  // for the current speed, see read_speed_settings
  // A key missing in the user's file is looked up in the system file too.
  // On from the module start until the start-up reads LEGADO.
  bool legacy_lookup = true;
  // Program directory (native); empty: the folder of the running program.
  // Tests set it.
  std::string program_dir;
  // Each file is parsed once and parsed again only when it changes on disk.
  std::vector<IniCacheEntry> cache;
  int file_reads = 0;  // how often a file was parsed (for tests)
};

// Longest value of read_config_value; the console and the diphone voice cut
// at kConfigShortValue.
inline constexpr size_t kConfigValueMax = 255;
inline constexpr size_t kConfigShortValue = 80;

// Windows private-profile rules: "[section]" lines (a missing "]" takes the
// rest of the line), key=value with blanks around both trimmed, a matching
// pair of quotes around a value removed, ";" at the start of a line a
// comment, names compared without regard to case, the first occurrence of a
// key wins. A file in UTF-8 is converted to Windows-1252.
IniData parse_ini(std::string_view bytes);
// The value, or false when the key is absent.
bool ini_lookup(const IniData& data, std::string_view section, std::string_view key, std::string& value);

// Each reading takes the configuration state alone (callers pass rt.config).

// The configuration folder, as script text (no trailing separator).
std::string find_config_dir(ConfigState& config);
// The folder that holds the shipped Sonara.ini (native), or empty.
std::string system_config_dir(ConfigState& config);
// The folder of the running program (native, no trailing separator).
std::string program_directory(ConfigState& config);
// The lookup every module uses. Missing keys give the empty string.
std::string read_config_value(ConfigState& config, std::string_view section, std::string_view key);
// A key of the configuration file itself, without shorthands and without the
// legacy fallback, cut at max_length: for the console and the diphone voice.
std::string read_config_raw(ConfigState& config, std::string_view section, std::string_view key,
                            size_t max_length = kConfigShortValue);
// Signed decimal with optional blanks, sign, "$" or "0x" hexadecimal.
bool parse_config_number(std::string_view text, int& value);
// Reads a number; a missing or malformed value gives fallback.
int read_config_int(ConfigState& config, std::string_view section, std::string_view key, int fallback);
// A plain-string value of the registry ("HKCU\\" or "HKLM\\" first picks the
// root; the local machine without it), in Windows-1252. There is no
// registry on Linux: it always fails there, and every caller takes its
// fallback.
bool read_registry_string(ConfigState& config, std::string_view path, std::string& value);
// Fills config.speed from the SINTETIZADOR keys of speed 1-5.
void read_speed_settings(ConfigState& config, int speed);

}  // namespace cantoria
