// Terminal input turned into the key events a window would send: plain
// characters, control characters, and the escape sequences of function,
// cursor and editing keys (with their Shift/Alt/Control forms), mouse
// buttons and wheel (SGR mouse reports) and focus changes.
//
// A terminal sends no key-up and cannot tell every combination apart; what
// it cannot express simply never arrives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/events.h"

namespace cantoria::platform::terminal {

class KeyDecoder {
 public:
  // `erase` is the byte the terminal's Backspace key sends (its erase
  // character, usually 127); the other of 8 and 127 is Control+Backspace.
  // `utf8`: the terminal sends UTF-8 (else Latin-1 bytes).
  explicit KeyDecoder(uint8_t erase = 127, bool utf8 = true) : erase_(erase), utf8_(utf8) {}

  void feed(std::string_view bytes) { buffer_.append(bytes); }

  // Moves every complete key into `out`. With `at_rest` (nothing more came
  // in time) a lone Escape is the Escape key and an unfinished sequence is
  // dropped; otherwise they wait for the bytes that may follow.
  void decode(std::vector<Event>& out, bool at_rest);

  // Bytes kept for a sequence that may not be complete yet.
  bool waiting() const { return !buffer_.empty(); }

  // The cell (0-based) of the last mouse report, clicks and moves alike.
  bool pointer(int& column, int& row) const {
    column = pointer_column_;
    row = pointer_row_;
    return pointer_known_;
  }

 private:
  size_t decode_one(std::string_view in, std::vector<Event>& out, bool at_rest);
  size_t decode_csi(std::string_view in, std::vector<Event>& out, bool at_rest);
  size_t decode_ss3(std::string_view in, std::vector<Event>& out, bool at_rest);
  size_t decode_text(std::string_view in, std::vector<Event>& out, bool at_rest);

  uint8_t erase_;
  bool utf8_;
  bool pointer_known_ = false;
  int pointer_column_ = 0, pointer_row_ = 0;
  std::string buffer_;
};

}  // namespace cantoria::platform::terminal
