// UTF-8 to Windows-1252 for reading: every character the code page lacks
// becomes text a listener understands, never a "?" that the voices would
// read as a question.
#include "text/readable.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/encoding.h"
#include "text/readable_table.h"

namespace cantoria {
namespace {

namespace table = readable_table;

// Decoded input: a code point, or a byte that was not valid UTF-8 (kept as
// a Windows-1252 byte) marked by kRawByte.
constexpr uint32_t kRawByte = 0x80000000u;

bool is_variation_selector(uint32_t cp) {
  return (cp >= 0xFE00 && cp <= 0xFE0F) || (cp >= 0xE0100 && cp <= 0xE01EF);
}

const table::Single* find_single(uint32_t cp) {
  const table::Single* end = table::kSingles + table::kSingleCount;
  const table::Single* at = std::lower_bound(
      table::kSingles, end, cp, [](const table::Single& s, uint32_t c) { return s.code_point < c; });
  return at != end && at->code_point == cp ? at : nullptr;
}

// The longest named sequence starting at items[i] (two code points or
// more); its length in items, or 0.
size_t find_sequence(const std::vector<uint32_t>& items, size_t i, const table::Sequence*& found) {
  const size_t most = std::min(table::kLongestSequence, items.size() - i);
  const table::Sequence* end = table::kSequences + table::kSequenceCount;
  for (size_t n = most; n >= 2; --n) {
    const uint32_t* key = items.data() + i;
    auto less = [n](const table::Sequence& s, const uint32_t* k) {
      return std::lexicographical_compare(table::kSequenceKeys + s.key,
                                          table::kSequenceKeys + s.key + s.key_length, k, k + n);
    };
    const table::Sequence* at = std::lower_bound(table::kSequences, end, key, less);
    if (at != end && at->key_length == n && std::equal(key, key + n, table::kSequenceKeys + at->key)) {
      found = at;
      return n;
    }
  }
  return 0;
}

int compose(uint32_t base, uint32_t mark) {
  const table::Composition* end = table::kCompositions + table::kCompositionCount;
  const table::Composition* at =
      std::lower_bound(table::kCompositions, end, std::make_pair(base, mark),
                       [](const table::Composition& c, const std::pair<uint32_t, uint32_t>& k) {
                         return c.base != k.first ? c.base < k.first : c.mark < k.second;
                       });
  return at != end && at->base == base && at->mark == mark ? static_cast<int>(at->composed) : -1;
}

bool is_alnum_byte(char c) {
  const auto b = static_cast<uint8_t>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0xC0 ||
         b == 0x8A || b == 0x8C || b == 0x8E || b == 0x9A || b == 0x9C || b == 0x9E || b == 0x9F;
}

// Builds the output, keeping names apart from the words around them.
class Writer {
 public:
  std::string out;

  // Text that joins what is around it (letters, punctuation, spaces).
  void letters(std::string_view text) {
    if (text.empty()) return;
    if (word_before_ && is_alnum_byte(text.front())) out += ' ';
    word_before_ = false;
    out += text;
    last_code_point_ = 0;
  }
  // One character of the code page, remembered for a combining mark.
  void character(uint32_t cp, char byte) {
    letters(std::string_view(&byte, 1));
    last_code_point_ = cp;
  }
  // A word of its own: a space before it unless one is there or an opening
  // bracket or quote, and before the next letter or digit.
  void word(std::string_view text) {
    if (!out.empty()) {
      const char last = out.back();
      if (static_cast<uint8_t>(last) > ' ' &&
          std::string_view("([{\"'\x91\x93\xAB/").find(last) == std::string_view::npos)
        out += ' ';
    }
    out += text;
    word_before_ = true;
    last_code_point_ = 0;
  }
  // A combining mark: joined to the letter before it when the code page
  // has the pair as one character, else left out.
  void mark(uint32_t cp) {
    if (last_code_point_ == 0) return;
    const int composed = compose(last_code_point_, cp);
    if (composed < 0) return;
    out.back() = static_cast<char>(composed);
    last_code_point_ = cp1252_to_unicode(static_cast<uint8_t>(composed));
  }

 private:
  bool word_before_ = false;
  uint32_t last_code_point_ = 0;
};

// How many times the `n` items at `i` occur in a row from there.
size_t repeats(const std::vector<uint32_t>& items, size_t i, size_t n) {
  size_t count = 1;
  while (i + (count + 1) * n <= items.size() &&
         std::equal(items.begin() + static_cast<ptrdiff_t>(i), items.begin() + static_cast<ptrdiff_t>(i + n),
                    items.begin() + static_cast<ptrdiff_t>(i + count * n)))
    ++count;
  return count;
}

void name(Writer& w, std::string_view text, size_t count) {
  std::string said(text);
  if (count > 1) said += " " + std::to_string(count) + " vezes";
  w.word(said);
}

}  // namespace

std::string utf8_to_readable_cp1252(std::string_view text) {
  bool plain = true;
  for (char c : text) plain &= static_cast<uint8_t>(c) < 0x80;
  if (plain) return std::string(text);

  std::vector<uint32_t> items;
  items.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    const size_t len = decode_utf8(text, i, cp);
    if (len == 0) {
      items.push_back(kRawByte | static_cast<uint8_t>(text[i]));
      ++i;
      continue;
    }
    if (!is_variation_selector(cp)) items.push_back(cp);
    i += len;
  }

  Writer w;
  w.out.reserve(text.size());
  for (size_t i = 0; i < items.size();) {
    const uint32_t cp = items[i];
    if (cp & kRawByte) {
      w.letters(std::string(1, static_cast<char>(cp & 0xFF)));
      ++i;
      continue;
    }
    // Named sequences: an emoji with its modifiers, a flag, a keycap (a
    // digit followed by the keycap mark).
    const bool sequence_may_start =
        i + 1 < items.size() && items[i + 1] >= 0x80 && !(items[i + 1] & kRawByte);
    if (sequence_may_start && (cp >= 0x80 || items[i + 1] == 0x20E3)) {
      const table::Sequence* seq = nullptr;
      if (const size_t n = find_sequence(items, i, seq)) {
        const size_t count = repeats(items, i, n);
        name(w, std::string_view(table::kText + seq->text, seq->length), count);
        i += n * count;
        continue;
      }
    }
    const int byte = unicode_to_cp1252(cp);
    if (byte >= 0) {
      w.character(cp, static_cast<char>(byte));
      ++i;
      continue;
    }
    const table::Single* single = find_single(cp);
    if (!single) {
      w.mark(cp);  // a combining accent joins its letter; anything else unknown is left out
      ++i;
      continue;
    }
    const std::string_view said(table::kText + single->text, single->length);
    switch (single->kind) {
      case table::kName: {
        size_t count = repeats(items, i, 1);
        // The last of a run may begin a named sequence of its own (a thumb,
        // then a thumb with a skin tone): it is left to that sequence.
        const table::Sequence* seq = nullptr;
        if (count > 1 && find_sequence(items, i + count - 1, seq)) --count;
        name(w, said, count);
        i += count;
        continue;
      }
      case table::kWord:
        w.word(said);
        break;
      default:
        w.letters(said);
        break;
    }
    ++i;
  }
  return std::move(w.out);
}

}  // namespace cantoria
