/*
 * Applies the script's text operations on 1-based positions, clamping out-of-range arguments
 * instead of failing. replace_from_right first collects all matches scanning right to left, then
 * builds the result left to right. It checks the final size against max_size before reserving
 * anything.
 */
#include "interpreter/text_ops.h"

#include <algorithm>
#include <vector>

namespace cantoria {

std::string substring(std::string_view text, int64_t first, int64_t count) {
  // Raising the start does not shorten the count: first -3, count 2 gives the first two
  // characters.
  if (first < 1) first = 1;
  const auto size = static_cast<int64_t>(text.size());
  if (first > size || count <= 0) return {};
  // "abcde" with first 4 and count 10 clamps count to 2 and gives "de".
  count = std::min(count, size - first + 1);
  return std::string(text.substr(static_cast<size_t>(first - 1), static_cast<size_t>(count)));
}

void delete_range(std::string& text, int64_t first, int64_t count) {
  const auto size = static_cast<int64_t>(text.size());
  // Unlike substring, a start below 1 changes nothing here.
  if (first < 1 || first > size || count <= 0) return;
  count = std::min(count, size - first + 1);
  text.erase(static_cast<size_t>(first - 1), static_cast<size_t>(count));
}

size_t number_suffix_start(std::string_view text) {
  size_t start = text.size();
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  // The '-' joins only when at least one digit follows it, so "abc-" gives 4.
  if (start < text.size() && start > 0 && text[start - 1] == '-') --start;
  return start;
}

std::string replace_from_right(std::string_view text, std::string_view old_text, std::string_view new_text) {
  std::string out;
  // With SIZE_MAX as the bound the size check always passes, so the result is always built.
  replace_from_right(text, old_text, new_text, SIZE_MAX, out);
  return out;
}

bool replace_from_right(std::string_view text, std::string_view old_text, std::string_view new_text,
                        size_t max_size, std::string& out) {
  out.clear();
  if (old_text.empty()) {
    // text.size() + (text.size() + 1) * new_text.size(), without wrapping.
    const size_t inserts = text.size() + 1;
    if (new_text.size() != 0 && inserts > (max_size - std::min(max_size, text.size())) / new_text.size())
      return false;
    out.reserve(text.size() + inserts * new_text.size());
    // "abc" with new_text "x" gives "xaxbxcx".
    for (char c : text) {
      out += new_text;
      out += c;
    }
    out += new_text;
    return true;
  }
  if (text.size() < old_text.size()) {
    if (text.size() > max_size) return false;
    out.assign(text);
    return true;
  }
  // Matches from the right, each one ending before the one found after it.
  std::vector<size_t> matches;
  size_t limit = text.size() - old_text.size();
  for (;;) {
    const size_t at = text.rfind(old_text, limit);
    if (at == std::string_view::npos) break;
    matches.push_back(at);
    // A match starting before old_text.size() leaves no room for another one ending before it.
    // Stopping here also keeps limit from wrapping below zero. "aaaa" with "aa" finds 2, then 0.
    if (at < old_text.size()) break;
    limit = at - old_text.size();
  }
  // No wrapping: the matches do not overlap, so they remove at most the
  // whole text, and each inserts at most max_size.
  const size_t kept = text.size() - matches.size() * old_text.size();
  if (kept > max_size ||
      (new_text.size() != 0 && matches.size() > (max_size - kept) / new_text.size()))
    return false;
  out.reserve(kept + matches.size() * new_text.size());
  size_t from = 0;
  // Matches were stored right to left; reverse iteration visits them in ascending position.
  for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
    out.append(text, from, *it - from);
    out += new_text;
    from = *it + old_text.size();
  }
  out.append(text, from);
  return true;
}

}  // namespace cantoria
