// What the user heard, one event a line, for the runner's --transcript and
// for tests. Lines are Windows-1252 here and written out as UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cantoria {

struct Transcript {
  bool enabled = false;
  std::vector<std::string> lines;
};

// Adds "kind text" (for example "say Fim do script") when enabled.
void transcript_add(Transcript& t, std::string_view kind, std::string_view text);

}  // namespace cantoria
