#include "console/transcript.h"

namespace cantoria {

void transcript_add(Transcript& t, std::string_view kind, std::string_view text) {
  if (!t.enabled) return;
  std::string line(kind);
  if (!text.empty()) {
    line += ' ';
    line += text;
  }
  t.lines.push_back(std::move(line));
}

}  // namespace cantoria
