// Interim line input: the plain line reader until the spoken editor lands.
#include "console/line_input.h"

#include "console/console.h"

namespace cantoria {

uint8_t edit_line(Runtime&, std::string&, int, int, int, int, bool) { return kEndEnter; }
uint8_t edit_line_to_edge(Runtime&, std::string&, int, int, int, bool) { return kEndEnter; }
void read_line_spoken(Runtime& rt, std::string& text) {
  text = console_read_line(rt);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
}
void speak_power_status(Runtime&) {}
void open_address(Runtime&, std::string_view) {}

}  // namespace cantoria
