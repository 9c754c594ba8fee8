// Sonara.ini parsing on arbitrary bytes: no crash, and every key it reports
// can be looked up again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const cantoria::IniData ini = cantoria::parse_ini(bytes);
  for (const auto& [key, value] : ini.values) {
    const size_t cut = key.find('\n');
    if (cut == std::string::npos) __builtin_trap();
    std::string found;
    if (!cantoria::ini_lookup(ini, key.substr(0, cut), key.substr(cut + 1), found) || found != value) {
      // A name with blanks at its ends cannot come out of the parser.
      __builtin_trap();
    }
  }
  int number;
  cantoria::parse_config_number(bytes.substr(0, 64), number);
  return 0;
}
