// Plain text on the clipboard. Script values are Windows-1252; the
// platform's clipboard holds UTF-8.
#include <algorithm>
#include <string>

#include "console/console.h"
#include "text/encoding.h"
#include "text/readable.h"
#include "console/console_runtime.h"

namespace cantoria {

void clipboard_put_text(ConsoleRuntime& rt, std::string_view text) {
  // The text ends at its first zero, as a zero-terminated text does.
  text = text.substr(0, text.find('\0'));
  rt.platform->clipboard->set_text(cp1252_to_utf8(text));
}

std::string clipboard_get_text(ConsoleRuntime& rt, int capacity) {
  if (capacity <= 0) return {};
  std::string utf8;
  if (!rt.platform->clipboard->get_text(utf8)) return {};
  std::string text = utf8_to_readable_cp1252(utf8);
  const size_t end = std::min({text.find('\0'), text.size(), static_cast<size_t>(capacity - 1)});
  text.resize(end);
  return text;
}

}  // namespace cantoria
