// The screen review. It only reads the grid: every key moves the review
// cursor or says something; nothing is written into the console.
#include "forms/review.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/key_codes.h"
#include "forms/magnifier.h"
#include "forms/forms_runtime.h"
#include "speech/front_end.h"
#include "text/cp1252.h"

namespace cantoria {

namespace {

// Drives a read-only review cursor over the console grid. review_screen starts it at the console
// cursor, then loops: it draws the magnifier for the cursor's row, reads one key, and sends plain
// keys to handle_char and extended keys (a 0 byte, then the code) to handle_extended, with clamp
// pulling the cursor back inside after each key. The only state is the 1-based row and column in
// Review, and every reader moves that cursor as it speaks. cell and attr answer a blank and
// attribute 0 outside the grid, so scans may step one place past either edge.
constexpr int kColumns = kConsoleColumns;
constexpr int kRows = kConsoleRows;

using namespace key;  // extended key codes

using text::is_ascii_letter;
using text::is_blank;
using text::trim_trailing_spaces;

// Letters (with the accented ones Portuguese uses) and digits.
bool is_word_char(uint8_t c) {
  return is_ascii_letter(c) || text::is_digit(c) || text::is_common_accented_letter(c);
}

// Words such as "PCB" or "http" cannot be pronounced and are spelled.
bool consonants_only(std::string_view word) {
  // Each character is uppercased first, so "http" and "HTTP" both qualify; any vowel or any
  // character outside B to Z makes the word pronounceable, and an empty word gives true.
  for (char ch : word) {
    const char u = text::to_upper_1252(ch);
    if (u < 'B' || u > 'Z' || u == 'E' || u == 'I' || u == 'O' || u == 'U') return false;
  }
  return true;
}

// A colour run also ends before these separators and the box-drawing bytes.
bool ends_colour_run(uint8_t c) {
  return c == '!' || c == ':' || c == '?' || c == '|' || (c >= 176 && c <= 223);
}

// One review session: a reference to the runtime and the review cursor, which every command reads
// and moves.
struct Review {
  FormsRuntime& rt;
  int row = 1;     // 1-25
  int column = 1;  // 1-81; 81 is just past the last column

  // Outside the grid this is a blank, which is what stops the scans below without extra bounds
  // checks.
  uint8_t cell(int c, int r) const {
    if (r < 1 || r > kRows || c < 1 || c > kColumns) return ' ';
    return console_char_at(rt, c, r);
  }
  uint8_t attr(int c, int r) const {
    if (r < 1 || r > kRows || c < 1 || c > kColumns) return 0;
    return console_attr_at(rt, c, r);
  }
  // Inclusive columns; a range that starts past its end gives an empty string.
  std::string row_text(int r, int from = 1, int to = kColumns) const {
    std::string text;
    for (int c = from; c <= to; ++c) text += static_cast<char>(cell(c, r));
    return text;
  }
  // Just after the last non-blank character; 1 for a blank row.
  int row_end(int r) const {
    // Example: a row holding "abc" in columns 1 to 3 stops the scan at 3 and returns 4.
    int c = kColumns;
    while (c >= 1 && is_blank(cell(c, r))) --c;
    return c + 1;
  }
  // Starts at the cursor (column 81 is taken as 80) and widens both ways while the attribute
  // matches and the neighbour is not a separator. The separator itself stays outside the run,
  // though the starting cell may be one.
  void colour_run(int& first, int& last) const {
    const int c = std::min(column, kColumns);
    const uint8_t a = attr(c, row);
    first = last = c;
    while (first > 1 && attr(first - 1, row) == a && !ends_colour_run(cell(first - 1, row))) --first;
    while (last < kColumns && attr(last + 1, row) == a && !ends_colour_run(cell(last + 1, row))) ++last;
  }

  // The three-sound signal for a key nothing handles or a bad reading command.
  void error_signal() {
    warning_tone(rt);
    click_sound(rt);
    warning_tone(rt);
  }
  // Leading blanks are cut so the magnifier shows text, and the position shifts by the same
  // amount. Example: row "   abc" with the cursor at column 5 cuts 3 and passes position 2, the
  // 'b'. On a blank row everything is cut and the position is 1.
  void draw_magnifier(int r) {
    const std::string text = row_text(r);
    const size_t removed = std::min(text.find_first_not_of(' '), text.size());
    const int position = column <= static_cast<int>(removed) ? 1 : column - static_cast<int>(removed);
    magnifier_draw(rt, std::string_view(text).substr(removed), position);
  }
  // Speech stops after each key arrives, so any key silences what is being read.
  uint8_t read_key() {
    const uint8_t key = console_read_key(rt);
    stop_speech(rt);
    return key;
  }

  // Trailing blanks would only be silence.
  void read_line() { speak(rt, trim_trailing_spaces(row_text(row))); }
  void read_word();
  void read_region(int r1, int c1, int r2, int c2);
  void reading_command(uint8_t first);
  void search();
  void find();
  void go_to_typed_position();
  void clamp();
  bool handle_extended(uint8_t code);
  bool handle_char(uint8_t key);
};

// Skips blanks, then reads the word under the cursor and moves past it. A
// symbol is read with at most three of its repetitions, and a longer run
// (a ruled line) adds three clicks instead of being read out in full.
void Review::read_word() {
  while (column <= kColumns && is_blank(cell(column, row))) ++column;
  // Only blanks were left on the row; the cursor now stands at 81.
  if (column > kColumns) return;
  std::string word;
  while (column <= kColumns && is_word_char(cell(column, row)))
    word += static_cast<char>(cell(column++, row));
  // A character that is not a word character becomes a word of its own, so the cursor always
  // advances.
  if (word.empty()) word += static_cast<char>(cell(column++, row));
  // Only single characters count repeats. Example: ten dashes give run 10, so "---" is spoken,
  // then three clicks, and the cursor ends past all ten.
  if (word.size() == 1) {
    int run = 1;
    while (column <= kColumns && cell(column, row) == static_cast<uint8_t>(word[0])) {
      ++run;
      ++column;
    }
    speak(rt, std::string(std::min(run, 3), word[0]));
    if (run > 3)
      for (int i = 0; i < 3; ++i) click_sound(rt);
  } else if (consonants_only(word)) {
    spell(rt, word);
  } else {
    speak(rt, word);
  }
}

// Reads from (r1, c1) to (r2, c2) row by row; any key stops it and is then
// handled as usual. The review cursor follows the reading.
void Review::read_region(int r1, int c1, int r2, int c2) {
  // A reversed range on one row is refused with a tone; across rows, the columns are not compared.
  if (r1 == r2 && c2 < c1) {
    warning_tone(rt);
    return;
  }
  for (int r = r1; r <= r2; ++r) {
    // A click marks each new row.
    if (r != r1) click_sound(rt);
    row = r;
    const int from = r == r1 ? c1 : 1;
    const int to = r == r2 ? c2 : kColumns;
    column = from;
    draw_magnifier(r);
    // With the server active, the whole slice goes out in one call and the cursor jumps past it.
    // Without it, words are read one at a time so a waiting key can stop the reading between
    // words.
    if (rt.speech.server_active) {
      if (from <= to) speak(rt, trim_trailing_spaces(row_text(r, from, to)));
      column = to + 1;
    } else {
      while (column <= to && !console_key_waiting(rt)) {
        read_word();
        while (column <= kColumns && is_blank(cell(column, row))) ++column;
      }
    }
    // The cursor is left where reading stopped, so the key still waiting is handled by the main
    // loop at that place.
    if (console_key_waiting(rt)) return;
  }
  // A region that ran to the last column leaves the cursor just after the row's last character
  // rather than at 81.
  if (c2 >= kColumns) column = row_end(row);
}

// Two letters: where reading starts (I from the start, T the whole, F from
// the cursor; L counts as T) and what is read (T screen, L line, C colour run).
void Review::reading_command(uint8_t first) {
  const uint8_t second_key = read_key();
  // The code byte of an extended key is consumed so it is not taken as the next command.
  if (second_key == 0) read_key();  // an extended key is no unit
  char from = text::to_upper_1252(static_cast<char>(first));
  const char unit = text::to_upper_1252(static_cast<char>(second_key));
  if (from == 'L') from = 'T';
  // Example: "FL" reads the line from the cursor; "TX" or an extended second key gets the error
  // signal.
  if (std::strchr("FIT", from) == nullptr || second_key == 0 || std::strchr("CLT", unit) == nullptr) {
    error_signal();
    return;
  }
  const int saved_row = row, saved_column = column;
  int run_first = 1, run_last = kColumns;
  // The colour run is taken at the cursor before any reading moves it.
  colour_run(run_first, run_last);
  const int c = std::min(column, kColumns);
  // Only the T unit leaves the cursor where reading ended; lines and colour runs put it back. "I"
  // with the cursor at column 1 gives an empty range on one row, which read_region answers with a
  // tone.
  bool cursor_stays = true;
  switch (unit) {
    case 'T':
      cursor_stays = false;
      if (from == 'I')
        read_region(1, 1, row, column - 1);
      else if (from == 'T')
        read_region(1, 1, kRows, kColumns);
      else
        read_region(row, column, kRows, kColumns);
      break;
    case 'L':
      if (from == 'I')
        read_region(row, 1, row, column - 1);
      else if (from == 'T')
        read_region(row, 1, row, kColumns);
      else
        read_region(row, column, row, kColumns);
      break;
    default:  // 'C'
      if (from == 'I')
        read_region(row, run_first, row, c);
      else if (from == 'T')
        read_region(row, run_first, row, run_last);
      else
        read_region(row, c, row, run_last);
      break;
  }
  if (cursor_stays) {
    row = saved_row;
    column = saved_column;
  }
}

// "Qual texto": Escape leaves without searching, Enter searches.
void Review::search() {
  speak(rt, "Qual texto");
  std::string& text = rt.forms.review.search_text;
  // The old text is cleared at once, so Escape also leaves Control+F5 nothing to find.
  text.clear();
  for (;;) {
    const uint8_t key = read_key();
    if (key == 27) return;
    if (key == 13) break;
    // An extended key has its code byte consumed and is refused with a tone.
    if (key == 0) {
      read_key();
      warning_tone(rt);
    } else if (key == 8) {
      if (text.empty()) {
        warning_tone(rt);
        continue;
      }
      const uint8_t removed = static_cast<uint8_t>(text.back());
      text.pop_back();
      // Backspace announces the character it removed.
      play_message(rt, "_DEL");
      say_char(rt, removed);
    } else {
      text += static_cast<char>(key);
      say_char(rt, key);
    }
  }
  find();
}

// From the cursor onwards, case exactly as typed.
void Review::find() {
  const std::string& text = rt.forms.review.search_text;
  if (!text.empty()) {
    for (int r = row; r <= kRows; ++r) {
      // On the cursor's row the search starts at 0-based index column, one place after the cursor,
      // so repeating Control+F5 finds the next match. Example: cursor at column 5 searches from
      // index 5, column 6. Later rows are searched from their start.
      const size_t from = r == row ? static_cast<size_t>(std::min(column, kColumns)) : 0;
      const size_t at = row_text(r).find(text, from);
      if (at != std::string::npos) {
        row = r;
        column = static_cast<int>(at) + 1;
        click_sound(rt);
        return;
      }
    }
  }
  // Two tones answer both an empty search text and no match.
  warning_tone(rt);
  warning_tone(rt);
}

// "Entre linha e coluna": four digits, row then column.
void Review::go_to_typed_position() {
  speak(rt, "Entre linha e coluna");
  // Exactly four digits are required. Example: 0512 goes to row 5, column 12. A non-digit aborts
  // with two tones and leaves the cursor unchanged. Values such as 9999 are pulled back by clamp.
  int digits[4];
  for (int& digit : digits) {
    const uint8_t key = read_key();
    if (key < '0' || key > '9') {
      warning_tone(rt);
      warning_tone(rt);
      return;
    }
    say_char(rt, key);
    digit = key - '0';
  }
  row = digits[0] * 10 + digits[1];
  column = digits[2] * 10 + digits[3];
}

// Puts a cursor left outside the grid by the last key back inside, with a tone for each edge
// crossed.
void Review::clamp() {
  if (column < 1) {
    warning_tone(rt);
    column = 1;
  }
  if (column > kColumns + 1) {
    warning_tone(rt);
    column = kColumns;
  }
  if (row < 1) {
    warning_tone(rt);
    row = 1;
  }
  if (row > kRows) {
    warning_tone(rt);
    row = kRows;
  }
}

bool Review::handle_extended(uint8_t code) {
  switch (code) {
    case kLeft:
      // At column 1 the column still drops to 0, and clamp returns it to 1 with its own tone.
      if (column == 1)
        warning_tone(rt);
      else
        say_char(rt, cell(column - 1, row));
      --column;
      return true;
    case kRight:
      // Says the character under the cursor, then steps past it; at 81 that character is a blank.
      say_char(rt, cell(column, row));
      ++column;
      return true;
    case kUp:
      column = 1;
      // Up and Down start the row at column 1 and read it; at the top or bottom they give a tone
      // and stay there.
      if (--row < 1) {
        warning_tone(rt);
        row = 1;
      } else {
        read_line();
      }
      return true;
    case kDown:
      column = 1;
      click_sound(rt);
      if (++row > kRows) {
        warning_tone(rt);
        row = kRows;
      } else {
        read_line();
      }
      return true;
    case kPageUp:
    case kPageDown:
      row = code == kPageUp ? 1 : kRows;
      column = 1;
      read_line();
      return true;
    case kHome:
      column = 1;
      return true;
    case kEnd:
      column = row_end(row);
      return true;
    case kControlLeft: {
      // Starts just before the cursor, skips blanks backwards, then walks to the start of that
      // word. Example: "ab  cd" with the cursor on 'c' (5) skips columns 4 and 3 and lands on 1.
      // With only blanks before the cursor, there is a tone and column 1.
      int c = std::min(column, kColumns + 1) - 1;
      while (c >= 1 && is_blank(cell(c, row))) --c;
      if (c < 1) {
        warning_tone(rt);
        column = 1;
        return true;
      }
      while (c >= 1 && !is_blank(cell(c, row))) --c;
      column = c + 1;
      click_sound(rt);
      return true;
    }
    case kControlRight: {
      // Skips the rest of the current word, then the blanks; if nothing follows, there is a tone
      // and the end of the row.
      int c = column;
      while (c <= kColumns && !is_blank(cell(c, row))) ++c;
      while (c <= kColumns && is_blank(cell(c, row))) ++c;
      if (c > kColumns) {
        warning_tone(rt);
        column = row_end(row);
      } else {
        column = c;
        click_sound(rt);
      }
      return true;
    }
    case kControlPageUp:
    case kControlPageDown: {
      const bool forward = code == kControlPageUp;
      // Control+PageUp scans from the top-left for the first letter on screen, Control+PageDown
      // from the bottom-right for the last. Example: index 85 is row 2, column 6.
      for (int i = 0; i < kRows * kColumns; ++i) {
        const int index = forward ? i : kRows * kColumns - 1 - i;
        const int r = index / kColumns + 1, c = index % kColumns + 1;
        if (is_ascii_letter(cell(c, r))) {
          row = r;
          column = c;
          read_line();
          return true;
        }
      }
      warning_tone(rt);
      return true;
    }
    case kF1:
      // At column 80 or beyond there is a click and the cursor goes to the end of the row. With
      // the server active and a key already waiting, nothing is read.
      if (column > kColumns - 1) {
        click_sound(rt);
        column = row_end(row);
      } else if (!(rt.speech.server_active && console_key_waiting(rt))) {
        read_word();
      }
      return true;
    case kControlF1: {
      int first = 1, last = kColumns;
      colour_run(first, last);
      // The colour run is read but the cursor stays put.
      const int saved = column;
      read_region(row, first, row, last);
      column = saved;
      return true;
    }
    case kF5:
      search();
      return true;
    case kControlF5:
      find();
      return true;
    case kF6:
      go_to_typed_position();
      return true;
    // Unknown codes return false, and the caller plays the error signal.
    default:
      return false;
  }
}

bool Review::handle_char(uint8_t key) {
  switch (key) {
    case 8:
      return handle_extended(kLeft);
    case 13:
      // Moves a row down without a bound; past row 25, clamp returns with a tone.
      ++row;
      column = 1;
      click_sound(rt);
      return true;
    case 9: {
      int first = 1, last = kColumns;
      colour_run(first, last);
      // Jumps two places past the end of the colour run, over the separator that ended it. Where
      // that would pass column 80, it goes to the end of the row.
      if (last + 2 > kColumns) {
        column = row_end(row);
      } else {
        column = last + 2;
        click_sound(rt);
      }
      return true;
    }
    case ' ':
      read_line();
      return true;
    // Control+C copies the whole grid to the clipboard.
    case 3:
      clipboard_put_text(rt, review_screen_copy(rt));
      return true;
    case 11:
    case 12:
      // Both keys speak the cursor as row, then column.
      speak(rt, std::to_string(row) + " " + std::to_string(column));
      return true;
    default:
      // Any other letter opens a two-letter reading command; any other key is refused.
      if (!is_ascii_letter(key)) return false;
      reading_command(key);
      return true;
  }
}

}  // namespace

uint8_t modifiers_held(FormsRuntime& rt) {
  return console_key_modifiers(rt);
}

bool review_chord_read(FormsRuntime& rt, uint8_t code) {
  // True only for the Control+F9 code with the Alt bit among the held modifiers.
  return code == kControlF9 && (modifiers_held(rt) & platform::kModAlt) != 0;
}

std::string review_screen_copy(const FormsRuntime& rt) {
  std::string text;
  // 25 rows of 80 characters plus CR LF each: 2050 bytes.
  text.reserve(kRows * (kColumns + 2));
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) text += static_cast<char>(console_char_at(rt, c, r));
    text += "\r\n";
  }
  return text;
}

void review_screen(FormsRuntime& rt) {
  Review review{rt};
  warning_tone(rt);
  // The review starts at the console cursor, pulled inside the grid; that position is what is
  // restored on exit.
  review.column = std::clamp(console_column(rt), 1, kColumns + 1);
  review.row = std::clamp(console_row(rt), 1, kRows);
  const int saved_column = review.column, saved_row = review.row;
  for (;;) {
    console_goto(rt, review.column, review.row);
    review.draw_magnifier(review.row);
    const uint8_t key = review.read_key();
    if (key == 27) break;
    const bool handled = key == 0 ? review.handle_extended(review.read_key()) : review.handle_char(key);
    if (!handled) review.error_signal();
    review.clamp();
  }
  // Two tones mark leaving, against one on entering.
  warning_tone(rt);
  warning_tone(rt);
  magnifier_erase(rt);
  console_goto(rt, saved_column, saved_row);
}

}  // namespace cantoria
