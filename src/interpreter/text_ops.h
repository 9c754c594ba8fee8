// The text rules behind COPIA, DELETA, SOMA and SUBSTITUI, apart from the
// argument reading so they can be checked on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

// `count` characters from position `first` (from 1). A start below 1 counts
// as 1 without shortening the count; a start past the end or a count of 0 or
// less gives the empty text; a count past the end stops there.
std::string substring(std::string_view text, int64_t first, int64_t count);
// Deletes `count` characters from position `first`. A start outside the text
// or a count of 0 or less changes nothing; a count past the end deletes to it.
void delete_range(std::string& text, int64_t first, int64_t count);
// Where the number at the end of a text starts: its run of digits, with one
// "-" directly before it ("item9" -> 4, "abc-5" -> 3, "abc" -> 3).
size_t number_suffix_start(std::string_view text);
// Every occurrence of old_text replaced by new_text, found from the right:
// of two overlapping occurrences the right one is replaced, and inserted text
// is never searched again. An empty old_text puts new_text before every
// character and once at the end.
std::string replace_from_right(std::string_view text, std::string_view old_text, std::string_view new_text);
// The same into `out`; false, and nothing built, when the result would be
// longer than max_size.
bool replace_from_right(std::string_view text, std::string_view old_text, std::string_view new_text,
                        size_t max_size, std::string& out);

}  // namespace cantoria
