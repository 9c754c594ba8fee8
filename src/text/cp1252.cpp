/*
 * Gives whole-string forms of the per-character case rules in cp1252.h, and three trims that
 * differ in what they cut: codes up to 32, only spaces, tabs and line ends, or only trailing
 * spaces.
 */
#include "text/cp1252.h"

namespace cantoria::text {

std::string upper_1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_upper_1252(c);
  return out;
}

std::string lower_1252(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_lower_1252(c);
  return out;
}

std::string upper_high_range(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = to_upper_high_range(c);
  return out;
}

std::string_view trim(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_white(text[begin])) ++begin;
  while (end > begin && is_white(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string_view trim_blanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string trim_trailing_spaces(std::string text) {
  // When the text is empty or all spaces, find_last_not_of gives npos, and npos + 1 wraps to 0, so
  // the whole text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace cantoria::text
