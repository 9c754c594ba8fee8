#include "config/config.h"

#include <climits>
#include <cstdint>
#include <cstdio>

#include "platform/file_paths.h"
#include "platform/filesystem.h"
#include "platform/locations.h"
#include "text/cp1252.h"
#include "text/encoding.h"
#include "text/readable.h"

namespace cantoria {
namespace {

constexpr const char* kIniName = "Sonara.ini";
// A configuration file larger than this is not a configuration file.
constexpr long long kIniMaxBytes = 4 * 1024 * 1024;

using text::trim;

std::string lookup_key(std::string_view section, std::string_view key) {
  std::string k;
  k.reserve(section.size() + key.size() + 1);
  for (char c : trim(section)) k += text::to_upper_1252(c);
  k += '\n';
  for (char c : trim(key)) k += text::to_upper_1252(c);
  return k;
}

// "<folder>/Sonara.ini"; the spellings a Windows user may have given the
// file are accepted too.
std::string ini_path_in(const std::string& folder) {
  const std::string base = folder.empty() || folder.back() != '/' ? folder + "/" : folder;
  for (const char* name : {kIniName, "sonara.ini", "SONARA.INI"})
    if (platform::is_file(base + name)) return base + name;
  return base + kIniName;
}

std::string user_config_folder() {
  return platform::user_settings_folder() + "/Sonara";
}

std::string executable_folder() {
  const std::string exe = platform::executable_path();
  if (exe.empty()) return ".";
  const size_t cut = exe.rfind('/');
  return cut == 0 ? "/" : exe.substr(0, cut);
}

// Parses the file at `path`, or gives the parse kept from before when the file
// has not changed since (same size, time and file).
const IniData* load_ini(ConfigState& config, const std::string& path) {
  if (path.empty()) return nullptr;
  IniCacheEntry* entry = nullptr;
  for (auto& e : config.cache)
    if (e.path == path) entry = &e;
  if (!entry) {
    config.cache.push_back(IniCacheEntry{});
    entry = &config.cache.back();
    entry->path = path;
  }
  const platform::FileStatus status = platform::file_status(path);
  if (status.kind != platform::FileKind::file) {
    entry->present = false;
    entry->data = IniData{};
    return nullptr;
  }
  if (entry->present && entry->stamp == status.stamp) return &entry->data;
  std::string bytes;
  if (status.size <= kIniMaxBytes) {
    if (std::FILE* f = platform::open_file(path, "rb")) {
      bytes.resize(static_cast<size_t>(status.size));
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
      std::fclose(f);
    }
  }
  ++config.file_reads;
  entry->present = true;
  entry->stamp = status.stamp;
  entry->data = parse_ini(bytes);
  return &entry->data;
}

std::string config_dir_native(ConfigState& config);

// The configuration file in use (native).
std::string config_file_path(ConfigState& config) {
  if (!config.file_override.empty()) return config.file_override;
  return ini_path_in(config_dir_native(config));
}

std::string raw_value(ConfigState& config, const std::string& path, std::string_view section,
                      std::string_view key, size_t max_length) {
  std::string value;
  if (const IniData* data = load_ini(config, path)) ini_lookup(*data, section, key, value);
  if (value.size() > max_length) value.resize(max_length);
  return value;
}

std::string folder_as_script(const std::string& native) {
  return native_name_to_script(native);
}

// The program root that "@\" stands for: PGMSONARA, or the program directory
// when that is empty or begins with "@". Inside PGMSONARA itself "@@\" is the
// configuration folder and "@\" the program directory: expanding it through
// itself would never end.
std::string program_root(ConfigState& config) {
  const std::string program = folder_as_script(program_directory(config));
  std::string root = raw_value(config, config_file_path(config), "SONARA", "PGMSONARA", kConfigValueMax);
  if (config.variant.system_config_only) return root.empty() || root.front() == '@' ? program : root;
  if (root.empty() && config.legacy_lookup) {
    const std::string system = system_config_dir(config);
    if (!system.empty())
      root = raw_value(config, ini_path_in(system), "SONARA", "PGMSONARA", kConfigValueMax);
  }
  if (root.empty() || root.front() == '@') return program;
  std::string out;
  for (size_t i = 0; i < root.size();) {
    if (root.compare(i, 3, "@@\\") == 0) {
      out += find_config_dir(config) + "\\";
      i += 3;
    } else if (root.compare(i, 2, "@\\") == 0) {
      out += program + "\\";
      i += 2;
    } else {
      out += root[i++];
    }
  }
  return out;
}

// Replaces every "@@\" first, then every "@\" of what is left. Only the
// text of the value is scanned, never what was put in, so a folder whose
// name holds "@\" cannot make the expansion loop.
// With the system file alone there is no configuration folder of the user's
// to stand for: a leading "@" and every "@\" are the program root.
std::string expand_root_shorthands(ConfigState& config, const std::string& value) {
  if (value.empty() || (value.front() != '@' && value.find("@\\") == std::string::npos)) return value;
  const std::string root = program_root(config);
  std::string out;
  size_t i = 0;
  if (value.front() == '@') {
    out = root;
    i = 1;
  }
  while (i < value.size()) {
    if (value.compare(i, 2, "@\\") == 0) {
      out += root + "\\";
      i += 2;
    } else {
      out += value[i++];
    }
  }
  return out;
}

std::string expand_shorthands(ConfigState& config, const std::string& value) {
  if (config.variant.system_config_only) return expand_root_shorthands(config, value);
  if (value == "@") return folder_as_script(program_directory(config));
  if (value.find("@\\") == std::string::npos) return value;
  std::string out;
  std::string config_dir;
  bool have_config_dir = false;
  std::string pass1;
  std::vector<std::pair<size_t, size_t>> config_spans;  // where pass 1 inserted text
  for (size_t i = 0; i < value.size();) {
    if (value.compare(i, 3, "@@\\") == 0) {
      if (!have_config_dir) config_dir = find_config_dir(config), have_config_dir = true;
      const size_t start = pass1.size();
      pass1 += config_dir + "\\";
      config_spans.emplace_back(start, pass1.size());
      i += 3;
    } else {
      pass1 += value[i++];
    }
  }
  std::string root;
  bool have_root = false;
  size_t span = 0;
  for (size_t i = 0; i < pass1.size();) {
    if (span < config_spans.size() && i == config_spans[span].first) {
      out.append(pass1, i, config_spans[span].second - i);
      i = config_spans[span++].second;
      continue;
    }
    const size_t limit = span < config_spans.size() ? config_spans[span].first : pass1.size();
    if (i + 1 < limit && pass1[i] == '@' && pass1[i + 1] == '\\') {
      if (!have_root) root = program_root(config), have_root = true;
      out += root + "\\";
      i += 2;
    } else {
      out += pass1[i++];
    }
  }
  return out;
}

}  // namespace

IniData parse_ini(std::string_view bytes) {
  IniData data;
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // A file written in UTF-8 is read as the Windows-1252 text scripts use.
  std::string converted;
  if (looks_like_utf8(bytes)) {
    converted = utf8_to_readable_cp1252(bytes);
    bytes = converted;
  }
  std::string section;
  bool in_section = false;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string_view::npos) end = bytes.size();
    std::string_view line = trim(bytes.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      line.remove_prefix(1);
      const size_t close = line.find(']');
      section = std::string(trim(close == std::string_view::npos ? line : line.substr(0, close)));
      in_section = true;
      continue;
    }
    const size_t eq = line.find('=');
    if (!in_section || eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    if (key.empty()) continue;
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    data.values.try_emplace(lookup_key(section, key), value);
  }
  return data;
}

bool ini_lookup(const IniData& data, std::string_view section, std::string_view key, std::string& value) {
  const auto it = data.values.find(lookup_key(section, key));
  if (it == data.values.end()) return false;
  value = it->second;
  return true;
}

std::string program_directory(ConfigState& config) {
  if (!config.program_dir.empty()) return config.program_dir;
  const std::string exe = executable_folder();
  // Installed: the program sits in <prefix>/bin and its data, with the
  // default Sonara.ini, in <prefix>/share/cantoria.
  if (!platform::is_file(ini_path_in(exe))) {
    const std::string shared = exe + "/../share/cantoria";
    if (platform::is_file(ini_path_in(shared))) return shared;
  }
  return exe;
}

std::string system_config_dir(ConfigState& config) {
  const std::string program = program_directory(config);
  return platform::is_file(ini_path_in(program)) ? program : std::string();
}

namespace {
std::string config_dir_native(ConfigState& config) {
  if (!config.file_override.empty()) {
    const size_t cut = config.file_override.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : config.file_override.substr(0, cut);
  }
  if (config.variant.system_config_only) return program_directory(config);
  const std::string system = system_config_dir(config);
  // A portable copy of the program (PORTATIL=Sim in the file beside it, as
  // the portable folder ships it) keeps its settings there, whatever the
  // user's folder holds for an installed one.
  if (!system.empty()) {
    const std::string portable = raw_value(config, ini_path_in(system), "SONARA", "PORTATIL", kConfigValueMax);
    if (!portable.empty() && (portable.front() == 'S' || portable.front() == 's')) return system;
  }
  const std::string user = user_config_folder();
  if (platform::is_file(ini_path_in(user))) return user;
  return system.empty() ? user : system;
}
}  // namespace

std::string find_config_dir(ConfigState& config) {
  return folder_as_script(config_dir_native(config));
}

std::string read_config_value(ConfigState& config, std::string_view section, std::string_view key) {
  const bool system_only = config.variant.system_config_only;
  if (system_only && text::trim(section).empty()) section = "SONARA";
  std::string value = raw_value(config, config_file_path(config), section, key, kConfigValueMax);
  if (value.empty() && config.legacy_lookup && !system_only) {
    const std::string system = system_config_dir(config);
    if (!system.empty()) value = raw_value(config, ini_path_in(system), section, key, kConfigValueMax);
  }
  return expand_shorthands(config, value);
}

std::string read_config_raw(ConfigState& config, std::string_view section, std::string_view key,
                            size_t max_length) {
  return raw_value(config, config_file_path(config), section, key, max_length);
}

bool parse_config_number(std::string_view text, int& value) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("$")) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  long long n = 0;
  for (char c : text) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    n = n * base + d;
    if (n > (base == 16 ? 0xFFFFFFFFLL : 0x80000000LL)) return false;
  }
  if (negative) n = -n;
  // Hexadecimal spells the bit pattern: $FFFFFFFF is -1.
  if (base == 16 && !negative && n > INT32_MAX) n -= 0x100000000LL;
  if (n < INT32_MIN || n > INT32_MAX) return false;
  value = static_cast<int>(n);
  return true;
}

int read_config_int(ConfigState& config, std::string_view section, std::string_view key, int fallback) {
  int value;
  return parse_config_number(read_config_value(config, section, key), value) ? value : fallback;
}

bool read_registry_string(ConfigState&, std::string_view path, std::string& value) {
  platform::RegistryRoot root = platform::RegistryRoot::local_machine;
  for (auto [prefix, named] : {std::pair{"HKCU\\", platform::RegistryRoot::current_user},
                               std::pair{"HKEY_CURRENT_USER\\", platform::RegistryRoot::current_user},
                               std::pair{"HKLM\\", platform::RegistryRoot::local_machine},
                               std::pair{"HKEY_LOCAL_MACHINE\\", platform::RegistryRoot::local_machine}}) {
    if (text::upper_1252(path.substr(0, std::string_view(prefix).size())) == prefix) {
      root = named;
      path.remove_prefix(std::string_view(prefix).size());
      break;
    }
  }
  std::string utf8;
  if (!platform::read_registry_string(root, cp1252_to_utf8(path), utf8)) return false;
  value = native_name_to_script(utf8);
  return true;
}

void read_speed_settings(ConfigState& config, int speed) {
  const std::string n = std::to_string(speed);
  auto number = [&](const char* key, int fallback) {
    return read_config_int(config, "SINTETIZADOR", std::string(key) + n, fallback);
  };
  auto flag = [&](const char* key) {
    const std::string v = read_config_value(config, "SINTETIZADOR", std::string(key) + n);
    return !v.empty() && v.front() != 'N' && v.front() != 'n';
  };
  SpeedSettings s;
  s.speed = speed;
  s.unit_cut = number("CORTEFON", 0);
  s.unit_min_kept = number("SOBRAFON", 0);
  s.word_gap = number("INTERPAL", 0);
  s.cut_speech = flag("CORTAFALA");
  s.fast_sound = flag("RAPIDINHO");
  s.pause_full_stop = number("PAUSAPONTO", 250);
  s.pause_comma = number("PAUSAVIRG", 150);
  s.pause_colon = number("PAUSADOISPONTOS", 200);
  config.speed = s;
}

}  // namespace cantoria
