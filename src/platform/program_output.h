// What a program says for itself, outside its window: its usage, why it
// cannot start, the final screen of a run that had no window. The text is
// UTF-8.
//
// A terminal or file on Linux, and a file or pipe on Windows, take the bytes
// as they are. A Windows console takes wide text: the same bytes through
// the console's code page would reach the reader as mojibake ("nÃ£o").
#pragma once

#include <cstdio>
#include <string_view>

namespace cantoria::platform {

// Writes the text on the stream. False when the stream leads nowhere (a
// window program started from the desktop has no console and no
// streams), so the caller can say it another way.
bool write_program_text(std::FILE* stream, std::string_view utf8);

// A message the person must see when there is no stream to write on: a
// message box with the program's name as its title (screen readers read
// it), shown until it is answered. Where every program has streams it
// writes on standard error.
void show_program_message(std::string_view title, std::string_view utf8);

}  // namespace cantoria::platform
