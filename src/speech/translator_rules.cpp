/*
 * Turns Portuguese text in Windows-1252 into the bracketed phonetic transcription. parse_rules and
 * parse_exceptions fill a RuleSet first. translate then passes each text through normalise_text,
 * take_word, apply_exceptions, mark_stress and rewrite_word, in that order. Upper case carries the
 * stress mark from mark_stress to rewrite_word, so letter tests go through lower() or upper() to
 * look past it. The exception table must stay sorted for the binary search in apply_exceptions,
 * and the RuleSet is only read while translating.
 */
#include "speech/translator_rules.h"

#include <algorithm>
#include <cstdint>

#include "text/cp1252.h"

namespace cantoria::translator {
namespace {

using u8 = unsigned char;

// Only ASCII A-Z changes; bytes from 128 up pass through, and normalise_text has already replaced
// those by ASCII letters and marks.
char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}
// The script language's upper case, as the rule files were written for it.
char upper(char c) {
  // rule_applies, match_left and match_right compare upper(w[i]) with rule characters, so match
  // and literal context characters only match when written in this upper case.
  return text::to_upper_high_range(c);
}

// Case-insensitive, so a vowel upper-cased by mark_stress still counts as a vowel in every class
// test and context.
bool is_vowel(char c) {
  return c != '\0' && std::string_view("aeiou").find(lower(c)) != std::string_view::npos;
}
bool is_consonant(char c) {
  const char l = lower(c);
  return l >= 'a' && l <= 'z' && !is_vowel(l);
}
bool is_letter(char c) {
  return is_vowel(c) || is_consonant(c);
}
bool is_accent_mark(char c) {
  return c == '\'' || c == '"' || c == '^' || c == '`' || c == '~';
}
// Blank and sentence punctuation; translate uses it so a word of only consonants and punctuation
// is spelled character by character.
bool is_break(char c) {
  return c != '\0' && std::string_view(" !,.:;?").find(c) != std::string_view::npos;
}

// Splits text into lines, dropping the carriage return of Windows line ends.
template <typename F>
void for_each_line(std::string_view text, F&& f) {
  // A last line without '\n' is still passed; a text ending in '\n' gives no empty last line,
  // while empty lines inside the text are passed empty.
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    f(line);
    start = end + 1;
  }
}

// A part of a rule line: from `pos` up to `closing` (or the line's end,
// which leaves nothing for the parts after it).
std::string_view next_part(std::string_view line, size_t& pos, char closing) {
  // Once a part's closing character is missing, pos stays at the line's end and every later part
  // comes back empty: "(CH)=x" gives left "", match "CH", right "" and output "x".
  if (pos >= line.size()) return {};
  size_t end = line.find(closing, pos);
  if (end == std::string_view::npos) end = line.size();
  std::string_view part = line.substr(pos, end - pos);
  pos = end == line.size() ? end : end + 1;
  return part;
}

// Truncates without error; parse_rules keeps the first n characters of an over-long part.
std::string cut(std::string_view s, size_t n) {
  return std::string(s.substr(0, std::min(s.size(), n)));
}

// Replacements of the characters from 128 up (Windows-1252 codes, and the
// codes the old DOS code page gave the same letters).
struct HighCharacter {
  std::string_view codes;
  const char* replacement;
};
constexpr HighCharacter kHighCharacters[] = {
    {"\xE0\xC0\x85", "a`"},
    {"\xE1\xC1\x86\x8F\xA0", "a'"},
    {"\xE2\xC2\x83", "a^"},
    {"\xE3\xC3\xE4\xC4\x84\x8E", "a~"},
    {"\xE5\xC5", "a"},
    {"\xE6\xC6\x91", "ae"},
    {"\xE7\xC7\x80\x87", "ss"},
    {"\xE8\xC8\x8A", "e`"},
    {"\xE9\xC9\x82\x90", "e'"},
    {"\xEA\xCA\x88", "e^"},
    {"\xEB\xCB\x89", "e\""},
    {"\xEC\xCC\x8D", "i`"},
    {"\xED\xCD\xA1", "i'"},
    {"\xEE\xCE\x8C", "i^"},
    {"\xEF\xCF\x8B", "i\""},
    {"\xF1\xD1\xA4\xA5", "nh"},
    {"\xF2\xD2\xF6\xD6\x95", "o`"},
    {"\xF3\xD3\xA2", "o'"},
    {"\xF4\xD4\x93", "o^"},
    {"\xF5\xD5\x94\x99", "o~"},
    {"\xF9\xD9\x97", "u`"},
    {"\xFA\xDA\xA3", "u'"},
    {"\xFB\xDB\x96", "u^"},
    {"\xFC\xDC", "u"},
    {"\x81\x9A", "u\""},
    {"\xD7\xF7", "x"},
    {"\xD8\xF8", "0"},
    {"\x92", "-"},
    {"\x98", "y-"},
    {"\xA7", "\xA7"},
    {"\xA8\xBF", "?"},
    {"\xAB", "\xAA"},
    {"\xAD", "!"},
    {"\xAE\xAF", "\""},
    {"\xBB", "\xBA"},
};

// Replacement of a character from 128 up; null when it has none.
const char* high_character_replacement(u8 c) {
  // Linear search in table order; the first entry whose codes hold the byte wins.
  for (const HighCharacter& h : kHighCharacters) {
    if (h.codes.find(static_cast<char>(c)) != std::string_view::npos) return h.replacement;
  }
  return nullptr;
}

}  // namespace

// Rules are appended to the lists already in the RuleSet, so loading the same text twice doubles
// them. The first byte of the match picks the list: a match "CH" starts with 'C', code 67, and
// goes to list 35. An empty match gives -1 and is skipped, like a match starting at code 96 or
// above (lower case).
LoadReport parse_rules(std::string_view text, RuleSet& rules, bool comments) {
  LoadReport report;
  for_each_line(text, [&](std::string_view line) {
    if (line.empty() || (comments && line[0] == ';')) return;
    size_t pos = 0;
    Rule rule;
    const std::string_view left = next_part(line, pos, '(');
    const std::string_view match = next_part(line, pos, ')');
    const std::string_view right = next_part(line, pos, '=');
    const std::string_view output = next_part(line, pos, '|');
    const int first = match.empty() ? -1 : static_cast<u8>(match[0]);
    if (first < kFirstRuleChar || first >= kFirstRuleChar + kRuleLists) {
      ++report.skipped;
      return;
    }
    rule.left = cut(left, kMaxContext);
    rule.match = cut(match, kMaxMatch);
    rule.right = cut(right, kMaxContext);
    rule.output = cut(output, kMaxOutput);
    // Each list keeps its own file order, wherever its lines stand.
    rules.lists[first - kFirstRuleChar].push_back(std::move(rule));
    ++report.accepted;
  });
  return report;
}

LoadReport parse_exceptions(std::string_view text, RuleSet& rules) {
  LoadReport report;
  std::vector<Exception> read;
  for_each_line(text, [&](std::string_view line) {
    // Once 15000 entries are read, the remaining lines are ignored without counting as skipped.
    if (line.empty() || read.size() >= kMaxExceptions) return;
    const size_t eq = line.find('=');
    // The length test sees the line after its carriage return is dropped; the key is everything
    // before the first '=', the value what follows up to the first '|', and the value may be
    // empty.
    if (line.size() > kMaxExceptionLine || eq == std::string_view::npos || eq == 0) {
      ++report.skipped;
      return;
    }
    std::string_view value = line.substr(eq + 1);
    value = value.substr(0, value.find('|'));
    read.push_back({std::string(line.substr(0, eq)), std::string(value)});
    ++report.accepted;
  });
  // Stable, so of two equal keys the first in the file wins.
  std::stable_sort(read.begin(), read.end(),
                   [](const Exception& a, const Exception& b) { return a.key < b.key; });
  // The exceptions replace any read earlier, unlike parse_rules, which appends.
  rules.exceptions = std::move(read);
  return report;
}

std::string normalise_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const u8 code = static_cast<u8>(c);
    const char before = out.empty() ? '\0' : out.back();
    const char after = i + 1 < text.size() ? text[i + 1] : '\0';
    // before is the last character already written, after is the raw next byte: in "Wagner" the W
    // sees 'a' after it and becomes 'u', while a W standing alone between blanks is kept.
    if ((c == 'W' || c == 'w' || c == 'Y' || c == 'y') && (is_letter(before) || is_letter(after))) {
      out += (lower(c) == 'w') ? 'u' : 'i';
    } else if (c == '\'' && (before == 'D' || before == 'd')) {
      // d'água: the apostrophe only elides.
    } else if (code < 32) {
      // The NUL between blanks becomes a one-character word in take_word, which translate spells
      // instead of rewriting.
      out += std::string_view(" \0 ", 3);
    } else if (code >= 128) {
      const char* replacement = high_character_replacement(code);
      if (replacement) {
        out += replacement;
      } else {
        out += std::string_view(" \0 ", 3);
      }
    } else {
      out += c;
    }
  }
  return out;
}

// Blanks are skipped first. A non-letter is a word of one character and moves pos by one;
// otherwise letters and accent marks are joined, lower-cased, with vowels counted. "A'gua" gives
// "a'gua" with 3 vowels and accented true; a '"' mark does not set accented.
bool take_word(std::string_view text, size_t& pos, Word& word) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size()) return false;
  word = Word{};
  const char first = lower(text[pos]);
  if (!is_letter(first)) {
    word.text.assign(1, first);
    ++pos;
    return true;
  }
  while (pos < text.size() && (is_letter(text[pos]) || is_accent_mark(text[pos]))) {
    const char c = lower(text[pos]);
    if (is_vowel(c)) ++word.vowels;
    if (!word.text.empty() && is_accent_mark(c) && c != '"') word.accented = true;
    word.text += c;
    ++pos;
  }
  return true;
}

// Each try is a binary search with std::string byte order, the order parse_exceptions sorts by.
// With "casas" not a key but "casa" one, the final 's' moves to removed and the result is the
// value of "casa" plus "s". Stripping stops at a final letter other than 's' or 'm'; with no key
// found the word comes back unchanged.
std::string apply_exceptions(const RuleSet& rules, const std::string& word) {
  const auto& table = rules.exceptions;
  std::string stem = word;
  std::string removed;
  while (!stem.empty()) {
    auto it = std::lower_bound(table.begin(), table.end(), stem,
                               [](const Exception& e, const std::string& k) { return e.key < k; });
    if (it != table.end() && it->key == stem) return it->value + removed;
    const char last = stem.back();
    if (last != 's' && last != 'm') break;
    removed.insert(removed.begin(), last);
    stem.pop_back();
  }
  return word;
}

void mark_stress(std::string& word, int vowels, bool accented) {
  const int n = static_cast<int>(word.size());
  // A written accent already places the stress, so nothing is marked; a one-vowel word is only
  // marked when it ends in 'l'.
  if (accented || n == 0) return;
  if (!(vowels > 1 || (vowels == 1 && lower(word.back()) == 'l'))) return;
  auto at = [&](int i) -> char { return (i >= 0 && i < n) ? lower(word[i]) : '\0'; };
  auto stress = [&](int i) {
    if (i >= 0 && i < n) word[i] = upper(word[i]);
  };
  auto one_of = [](char c, std::string_view set) {
    return c != '\0' && set.find(c) != std::string_view::npos;
  };
  // States walk the word from its end. In S0 the last letter decides: a, e, o lead to S5, i, u to
  // S3, l n r x z to S1, m to S2 and s to S4. The loop can end without marking anything.
  enum { S0, S1, S2, S3, S4, S5, S8 } state = S0;
  for (int p = n - 1; p >= 0; --p) {
    const char c = at(p);
    switch (state) {
      case S0:
        if (one_of(c, "aeo"))
          state = S5;
        else if (one_of(c, "iu"))
          state = S3;
        else if (one_of(c, "lnrxz"))
          state = S1;
        else if (c == 'm')
          state = S2;
        else if (c == 's')
          state = S4;
        break;
      case S1:
        // "papel": the final 'l' leads to S1, and the first vowel found, 'e', is stressed:
        // "papEl".
        if (is_vowel(c)) return stress(p);
        break;
      case S2:
        if (one_of(c, "ae"))
          state = S5;
        else if (one_of(c, "iu"))
          state = S3;
        else if (c == 'o')
          return stress(p);
        break;
      case S3:
        // A final i or u led here: "tupi" reaches 'p', a consonant, and stresses the 'i' after it:
        // "tupI"; "comeu" reaches 'e', whose predecessor is not 'u', and stresses it: "comEu".
        if (is_consonant(c)) return stress(p + 1);
        if (at(p - 1) != 'u') return stress(p);
        if (one_of(at(p - 2), "gq")) return stress(p + 1);
        return stress(p);
      case S4:
        if (one_of(c, "aeo"))
          state = S5;
        else if (one_of(c, "iu"))
          state = S3;
        break;
      case S5:
        // "casa": the final 'a' led to S5, 's' is passed, and the next a, e or o is stressed:
        // "cAsa". An i or u met first leads to S8.
        if (one_of(c, "aeo")) return stress(p);
        if (one_of(c, "iu")) state = S8;
        break;
      case S8: {
        // c stands just before the i or u found in S5; after a consonant, or after gu or qu, the i
        // or u itself is stressed.
        if (is_consonant(c) || (c == 'u' && one_of(at(p - 1), "gq"))) return stress(p + 1);
        // i/u in a syllable closed by l, m, n, r or z (rainha, saindo) is a hiatus.
        const char closer = at(p + 2), next = at(p + 3);
        // "saindo": c is 'a', at(p+2) is 'n' and at(p+3) 'd', so the 'i' is stressed: "saIndo". In
        // "cadeira" at(p+3) is 'a', so the 'e' is stressed: "cadEira".
        if (one_of(closer, "lmnrz") && (next == 'h' || (is_consonant(next) && next != 'h'))) {
          return stress(p + 1);
        }
        return stress(p);
      }
    }
  }
}

namespace {

// Context matching. Positions are indexes into the word; outside the word
// only the boundary symbols succeed.
bool match_left(std::string_view context, std::string_view w, int pos) {
  const int n = static_cast<int>(w.size());
  auto inside = [&](int i) { return i >= 0 && i < n; };
  // Symbols are read from last to first, moving pos leftwards from the character before the match.
  // '#' takes one or more vowels or marks, '%' needs the word's start, ']' an a or o with an
  // optional mark after it, '|' an n, r or s; any other character is compared with upper(w[pos]).
  for (int k = static_cast<int>(context.size()) - 1; k >= 0; --k) {
    const char sym = context[k];
    switch (sym) {
      case '#': {
        if (!inside(pos) || !(is_vowel(w[pos]) || is_accent_mark(w[pos]))) return false;
        while (inside(pos) && (is_vowel(w[pos]) || is_accent_mark(w[pos]))) --pos;
        break;
      }
      case '%':
        if (pos >= 0) return false;
        break;
      case ']': {
        if (!inside(pos)) return false;
        const char c = lower(w[pos]);
        if (c == 'a' || c == 'o') {
          --pos;
        } else if (is_accent_mark(c) && inside(pos - 1) &&
                   (lower(w[pos - 1]) == 'a' || lower(w[pos - 1]) == 'o')) {
          pos -= 2;
        } else {
          return false;
        }
        break;
      }
      case '_': {
        // '_' succeeds without taking anything once pos is before the word; inside it takes a
        // vowel, with the mark that may follow it.
        if (pos < 0) break;
        if (pos >= n) return false;
        if (is_vowel(w[pos])) {
          --pos;
        } else if (is_accent_mark(w[pos]) && inside(pos - 1) && is_vowel(w[pos - 1])) {
          pos -= 2;
        } else {
          return false;
        }
        break;
      }
      case '|': {
        if (!inside(pos)) return false;
        const char c = lower(w[pos]);
        if (c != 'n' && c != 'r' && c != 's') return false;
        --pos;
        break;
      }
      default:
        if (!inside(pos) || upper(w[pos]) != sym) return false;
        --pos;
    }
  }
  return true;
}

bool match_right(std::string_view context, std::string_view w, int pos) {
  const int n = static_cast<int>(w.size());
  auto inside = [&](int i) { return i >= 0 && i < n; };
  // Symbols are read left to right from the character after the match. '%' needs the word's end,
  // '&' one of l m n r z, '+' an e or i with an optional mark, '\\' an optional s. '*' and '['
  // only look at the next character without moving pos: '*' wants a consonant other than r or l,
  // '[' a consonant other than h, or the word's end.
  for (const char sym : context) {
    switch (sym) {
      case '#': {
        if (!inside(pos) || !(is_vowel(w[pos]) || is_accent_mark(w[pos]))) return false;
        while (inside(pos) && (is_vowel(w[pos]) || is_accent_mark(w[pos]))) ++pos;
        break;
      }
      case '%':
        if (pos < n) return false;
        break;
      case '&': {
        if (!inside(pos)) return false;
        const char c = lower(w[pos]);
        if (std::string_view("lmnrz").find(c) == std::string_view::npos) return false;
        ++pos;
        break;
      }
      case '*': {
        if (!inside(pos)) return false;
        const char c = lower(w[pos]);
        if (!is_consonant(c) || c == 'r' || c == 'l') return false;
        break;
      }
      case '+': {
        if (!inside(pos)) return false;
        const char c = lower(w[pos]);
        if (c != 'e' && c != 'i') return false;
        ++pos;
        if (inside(pos) && is_accent_mark(w[pos])) ++pos;
        break;
      }
      case '[':
        if (pos >= n) break;
        if (!inside(pos) || !is_consonant(w[pos]) || lower(w[pos]) == 'h') return false;
        break;
      case '\\':
        if (inside(pos) && lower(w[pos]) == 's') ++pos;
        break;
      default:
        if (!inside(pos) || upper(w[pos]) != sym) return false;
        ++pos;
    }
  }
  return true;
}

bool rule_applies(const Rule& rule, std::string_view w, int p) {
  const int n = static_cast<int>(w.size());
  // The match is compared with the word in upper case from p, and a match running past the word
  // fails; then come the left context from p-1 and the right one from the end of the match.
  for (size_t k = 0; k < rule.match.size(); ++k) {
    const int i = p + static_cast<int>(k);
    if (i >= n || upper(w[i]) != rule.match[k]) return false;
  }
  return match_left(rule.left, w, p - 1) &&
         match_right(rule.right, w, p + static_cast<int>(rule.match.size()));
}

}  // namespace

std::string rewrite_word(const RuleSet& rules, std::string_view w) {
  std::string out = "[";
  const int n = static_cast<int>(w.size());
  int p = 0;
  while (p < n) {
    const char c = upper(w[p]);
    std::string group = " /_";
    group += c;
    // The first rule in file order whose contexts hold wins, so specific rules must stand above
    // general ones in the file. parse_rules never stores an empty match, so advance is at least 1
    // and the loop ends. With no rule the character is written as " /_" plus its upper case.
    int advance = 1;
    const int list = static_cast<u8>(c) - kFirstRuleChar;
    if (list >= 0 && list < kRuleLists) {
      for (const Rule& rule : rules.lists[list]) {
        if (rule_applies(rule, w, p)) {
          group = rule.output;
          advance = static_cast<int>(rule.match.size());
          break;
        }
      }
    }
    const char here = w[p];
    // A letter upper-cased by mark_stress passes its stress to the group: the first vowel of the
    // group's output is upper-cased.
    if (here >= 'A' && here <= 'Z' && is_vowel(here)) {
      for (char& g : group) {
        if (is_vowel(g)) {
          g = upper(g);
          break;
        }
      }
    }
    out += group;
    p += advance;
    // '/' separates groups, with none between the last group and ']'.
    if (p < n) out += '/';
  }
  out += ']';
  return out;
}

std::string translate(const RuleSet& rules, std::string_view text) {
  const std::string normal = normalise_text(text);
  std::string out;
  size_t pos = 0;
  Word word;
  while (take_word(normal, pos, word)) {
    std::string w = apply_exceptions(rules, word.text);
    mark_stress(w, word.vowels, word.accented);
    // A word is spelled when it starts with the NUL that normalise_text writes for control and
    // unknown bytes, or holds only consonants and break characters, such as "ssp" or a lone ",";
    // each character then becomes "[ /_c]". The test runs after the exception lookup, so an
    // exception value decides it, and an empty value writes nothing.
    const bool spelled = !w.empty() && (w[0] == '\0' || std::all_of(w.begin(), w.end(), [](char c) {
                                          return is_consonant(c) || is_break(c);
                                        }));
    if (spelled || w.empty()) {
      for (char c : w) {
        out += "[ /_";
        out += c;
        out += ']';
      }
    } else {
      out += rewrite_word(rules, w);
    }
  }
  return out;
}

}  // namespace cantoria::translator
