/*
 * Writes program text and messages as plain bytes to standard streams. Text goes to the given
 * stream unchanged, and a message becomes one "title: text" line on standard error.
 */
#include <string>

#include "platform/program_output.h"

namespace cantoria::platform {

bool write_program_text(std::FILE* stream, std::string_view utf8) {
  if (!stream) return false;
  return std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size() || utf8.empty();
}

void show_program_message(std::string_view title, std::string_view utf8) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(utf8.size()),
               utf8.data());
}

}  // namespace cantoria::platform
