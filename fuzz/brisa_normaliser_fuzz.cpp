// The normaliser and the abbreviation reader on arbitrary bytes: the first
// line is an abbreviation file line, the rest the text to rewrite.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "brisa/normaliser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\n');
  cantoria::brisa::Abbreviations table;
  cantoria::brisa::parse_abbreviations(table, "SR=senhor\nDR=doutor\n" + std::string(input.substr(0, cut)));
  const std::string_view text = cut == std::string_view::npos ? input : input.substr(cut + 1);
  const std::string out = cantoria::brisa::normalise_text(table, text);
  // Every input character becomes at most a bounded run of words (an
  // abbreviation of two letters and its full stop at most 999 characters).
  if (out.size() > 1000 * (text.size() + 1)) __builtin_trap();
  return 0;
}
