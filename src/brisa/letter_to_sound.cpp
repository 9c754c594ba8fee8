#include "brisa/letter_to_sound.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "brisa/normaliser.h"
#include "text/cp1252.h"
#include "text/literal.h"

namespace cantoria::brisa {

using text::byte_of;
using text::is_consonant_letter;
using text::is_rule_vowel;
using text::lower_1252;
using text::trim_blanks;
using text::upper_1252;

namespace {

constexpr size_t kContextWidth = 5;
constexpr size_t kOutputStored = 20;
constexpr size_t kOutputUsed = 11;
constexpr uint8_t kStressEndMarker = 168;  // "¨"

bool read_file(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream buffer;
  buffer << file.rdbuf();
  text = buffer.str();
  return true;
}

template <typename Fn>
void for_each_line(std::string_view text, Fn fn) {
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    fn(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

bool is_open_back_vowel(char c) {
  const uint8_t u = byte_of(c);
  return u == 'A' || u == 'O' || u == 0xC1 || u == 0xC2 || u == 0xD3 || u == 0xD4;
}
bool is_front_vowel(char c) {
  const uint8_t u = byte_of(c);
  return u == 'E' || u == 'I' || u == 0xC9 || u == 0xCD;
}
bool is_sonorant(char c) {
  return c == 'L' || c == 'M' || c == 'N' || c == 'R' || c == 'Z';
}
bool is_liquid(char c) {
  return c == 'L' || c == 'R';
}

// Where the rule's match starts relative to the stressed vowel. These
// zero-width symbols let rules tell stressed vowels from the others, which
// spelling alone cannot (the e of "pedra" against that of "pedreiro").
// A word built on another (fortemente, janelinha) keeps the quality of its
// base's stressed vowel there: "'" also matches at that second stress.
struct Stress {
  int primary;
  int secondary;
};

bool stress_assertion(char symbol, int p, Stress st, bool& ok) {
  const int stress = st.primary;
  switch (symbol) {
    case '\'':
      ok = p == stress || p == st.secondary;
      return true;
    case '<':
      ok = p < stress;
      return true;
    case '>':
      ok = p > stress;
      return true;
    default:
      return false;
  }
}

// p is the 0-based start of the match; stress the 0-based stressed index
// (a large value when the word has none).
bool left_matches(std::string_view ctx, std::string_view w, int p, Stress stress) {
  int i = p - 1;
  for (int k = static_cast<int>(ctx.size()) - 1; k >= 0; --k) {
    const char sym = ctx[k];
    bool ok = false;
    if (stress_assertion(sym, p, stress, ok)) {
      if (!ok) return false;
      continue;
    }
    switch (sym) {
      case '%':
        if (i >= 0) return false;
        break;
      case '_':
        if (i >= 0) {
          if (!is_rule_vowel(w[i])) return false;
          --i;
        }
        break;
      default: {
        if (i < 0) return false;
        const char c = w[i];
        const bool hit = sym == '#'   ? is_rule_vowel(c)
                         : sym == ']' ? is_open_back_vowel(c)
                         : sym == '|' ? (c == 'N' || c == 'R' || c == 'S')
                                      : c == sym;
        if (!hit) return false;
        --i;
      }
    }
  }
  return true;
}

bool right_matches(std::string_view ctx, std::string_view w, size_t j) {
  const size_t n = w.size();
  for (char sym : ctx) {
    switch (sym) {
      case '%':
        if (j < n) return false;
        break;
      case '*':
        if (j >= n || !is_consonant_letter(w[j]) || is_liquid(w[j])) return false;
        break;
      case '[':
        if (j < n && (!is_consonant_letter(w[j]) || w[j] == 'H')) return false;
        break;
      case '\\':
        if (j < n && w[j] == 'S') ++j;
        break;
      default: {
        if (j >= n) return false;
        const char c = w[j];
        const bool hit = sym == '#'   ? is_rule_vowel(c)
                         : sym == '+' ? is_front_vowel(c)
                         : sym == '&' ? is_sonorant(c)
                                      : c == sym;
        if (!hit) return false;
        ++j;
      }
    }
  }
  return true;
}

}  // namespace

void parse_rules(RuleSet& rules, std::string_view text) {
  release_rules(rules);
  for_each_line(text, [&rules](std::string_view line) {
    if (line.empty() || line.front() == ';') return;
    const size_t open = line.find('(');
    const size_t close = open == std::string_view::npos ? open : line.find(')', open + 1);
    const size_t eq = close == std::string_view::npos ? close : line.find('=', close + 1);
    if (eq == std::string_view::npos || close == open + 1) {
      // Not a rule, or an empty match that would never move on: skipped.
      ++rules.skipped;
      return;
    }
    std::string_view output = line.substr(eq + 1);
    output = output.substr(0, output.find('|'));
    Rule rule{std::string(line.substr(0, open).substr(0, kContextWidth)),
              std::string(line.substr(open + 1, close - open - 1).substr(0, kContextWidth)),
              std::string(line.substr(close + 1, eq - close - 1).substr(0, kContextWidth)),
              std::string(trim_blanks(output).substr(0, kOutputStored))};
    const uint8_t first = byte_of(rule.match[0]);
    if (first < 32) {
      ++rules.skipped;
      return;
    }
    rules.chains[first].push_back(std::move(rule));
    ++rules.count;
  });
}

bool load_rules(RuleSet& rules, const std::string& path) {
  release_rules(rules);
  std::string text;
  if (!read_file(path, text)) return false;
  parse_rules(rules, text);
  return true;
}

void release_rules(RuleSet& rules) {
  for (auto& chain : rules.chains) chain.clear();
  rules.count = 0;
  rules.skipped = 0;
}

void parse_exceptions(ExceptionList& list, std::string_view text) {
  list.entries.clear();
  for_each_line(text, [&list](std::string_view raw) {
    if (list.entries.size() >= ExceptionList::kCapacity) return;
    std::string line = upper_1252(raw.substr(0, 255));
    if (line.empty()) return;
    line += "|=|";
    const size_t eq = line.find('=');
    const size_t bar = line.find('|', eq + 1);
    list.entries.push_back({line.substr(0, eq), line.substr(eq + 1, bar - eq - 1)});
  });
  std::stable_sort(list.entries.begin(), list.entries.end(),
                   [](const ExceptionEntry& a, const ExceptionEntry& b) { return a.word < b.word; });
}

bool load_exceptions(ExceptionList& list, const std::string& path) {
  list.entries.clear();
  std::string text;
  if (!read_file(path, text)) return false;
  parse_exceptions(list, text);
  return true;
}

std::string apply_exception(const ExceptionList& list, std::string_view word) {
  std::string x(word), suffix;
  for (;;) {
    auto it = std::lower_bound(list.entries.begin(), list.entries.end(), x,
                               [](const ExceptionEntry& e, const std::string& w) { return e.word < w; });
    if (it != list.entries.end() && it->word == x) return it->replacement + suffix;
    if (x.empty() || (x.back() != 'S' && x.back() != 'M')) break;
    suffix.insert(suffix.begin(), x.back());
    x.pop_back();
  }
  return x + suffix;
}

int find_stressed_vowel(std::string_view upper_word) {
  const std::string w = lower_1252(upper_word);
  const int n = static_cast<int>(w.size());
  auto is_accented = [](uint8_t c) {
    switch (c) {
      case 0xE0:
      case 0xE1:
      case 0xE2:
      case 0xE3:
      case 0xE9:
      case 0xEA:
      case 0xED:
      case 0xF3:
      case 0xF4:
      case 0xF5:
      case 0xFA:
        return true;
      default:
        return false;
    }
  };
  auto is_plain = [](uint8_t c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'w' || c == 'y' || c == 0xFC;
  };
  auto is_vowel_letter = [&](int i) {
    return i >= 1 && i <= n && (is_plain(byte_of(w[i - 1])) || is_accented(byte_of(w[i - 1])));
  };
  // A tilde marks the stress only in the last syllable and only when no
  // acute or circumflex stands before it: sotao with an acute o, and the
  // diminutive of pao, stress another vowel than the nasal one.
  bool plain_seen = false;
  int tilde = 0;
  for (int i = n; i >= 1; --i) {
    const uint8_t c = byte_of(w[i - 1]);
    if (c == 0xE3 || c == 0xF5) {
      bool last_syllable = true;
      for (int k = i + 1; k <= n; ++k) {
        const uint8_t after = byte_of(w[k - 1]);
        if (!(is_plain(after) || after == 's' || after == 'm' || after == 'n')) last_syllable = false;
      }
      if (last_syllable && tilde == 0) tilde = i;
      continue;
    }
    if (is_accented(c)) return i;
    plain_seen |= is_plain(c);
  }
  if (tilde != 0) return tilde;
  if (!plain_seen) return 0;
  // An i or u before "nh", or before m or n closing its syllable, stands
  // apart from a vowel before it and carries the stress (rainha, moinho,
  // ainda, incluindo).
  auto nasal_hiatus = [&](int i) {
    if (i + 2 > n) return false;
    const uint8_t a = byte_of(w[i]), b = byte_of(w[i + 1]);
    if (a == 'n' && b == 'h') return true;
    return (a == 'n' || a == 'm') && !is_vowel_letter(i + 2);
  };

  auto in = [](uint8_t c, std::string_view set) {
    return c != 0 && set.find(static_cast<char>(c)) != set.npos;
  };
  const std::string_view aeo = "aeo", aeio = "aeio", iou = "iou", ae = "ae", gq = "gq";
  const std::string_view s1_vowels = "aeiowy\xFC", s30_vowels = "aeiouwy\xFC";
  int state = 0, candidate = 0;
  for (int here = n; here >= 1; --here) {
    const uint8_t c = byte_of(w[here - 1]);
    switch (state) {
      case 0:
        if (in(c, aeo))
          candidate = here, state = 1;
        else if (c == 'u')
          candidate = here, state = 10;
        else if (c == 'i')
          candidate = here, state = 20;
        else if (c == 's')
          state = 0;
        else if (c == 'm')
          state = 40;
        else
          state = 30;
        break;
      case 1:
        if (c == 'u') state = 4;
        // Vowel, i, vowel: the i glides and the vowel before it is stressed
        // (maio, meio, praia, ideia).
        else if (c == 'i' && here > 1 && in(byte_of(w[here - 2]), "aeou"))
          return here - 1;
        else if (in(c, s1_vowels))
          return here;
        else
          state = 2;
        break;
      case 2:
        if (in(c, aeo)) return here;
        if ((c == 'i' || c == 'u') && nasal_hiatus(here)) return here;
        if (c == 'i' || c == 'u') candidate = here, state = 3;
        break;
      case 3:
        if (in(c, aeo)) return here;
        if (c != 'u') return candidate;
        state = 5;
        break;
      case 4:
        if (!in(c, gq)) return here + 1;
        candidate = here + 2, state = 2;
        break;
      case 5:
        return in(c, gq) ? here + 2 : here + 1;
      case 10:
        return in(c, aeio) ? here : candidate;
      case 20:
        // The vowel of a final diphthong; a vowel before it is another
        // syllable (reais, ideais).
        if (in(c, aeo))
          return here;
        else if (c == 'u')
          state = 21;
        else
          return candidate;
        break;
      case 21:
        return in(c, gq) ? here + 2 : here + 1;
      case 30:
        if (in(c, s30_vowels)) return here;
        break;
      case 40:
        if (in(c, iou)) return here;
        if (in(c, ae))
          candidate = here, state = 1;
        else
          state = 0;
        break;
    }
  }
  return candidate;
}

bool is_function_word(std::string_view w) {
  // A short word with an acute or circumflex accent is a stressed
  // monosyllable (tá, já, pé, só, dê); the crase "à" stays unstressed.
  if (w.size() <= 2) return w.find_first_of("ÁÉÍÓÚÂÊÔ"_cp) == std::string_view::npos;
  return w == "POR" || w == "DAS" || w == "DOS" || w == "COM" || w == "NÃO"_cp || w == "SIM";
}

namespace {

// Adjectives stressed before their last two syllables lose their written
// accent in the adverb (lógica, instantânea, contínua, notória, sóbria):
// the stress finder would put it on the syllable before the last. Returns
// the 1-based position of the real stressed vowel, or 0 when the base does
// not have that shape (rica, fria, sadia keep the ordinary stress).
int accentless_proparoxytone(std::string_view base) {
  const int n = static_cast<int>(base.size());
  if (n < 4) return 0;
  int last;  // index of the first letter of the last two syllables' consonant run
  if (base.ends_with("ICA")) {
    last = n - 4;
  } else if (base.ends_with("UA") || base.ends_with("EA")) {
    last = n - 3;
  } else if (base.ends_with("RIA")) {
    // -ária, -ória, -éria and sóbria; not fria, sadia, tardia
    last = n - 3;
    if (last >= 1 && is_consonant_letter(base[last - 1]) && base[last - 1] != 'R') --last;
    if (last < 1 || !is_rule_vowel(base[last - 1])) return 0;
    return last;
  } else {
    return 0;
  }
  if (last < 1 || !is_consonant_letter(base[last])) return 0;
  int i = last;
  while (i >= 0 && is_consonant_letter(base[i])) --i;
  if (i < 0) return 0;
  // the u of gu and qu is not a vowel of its own (ambígua)
  if (base[i] == 'U' && i >= 1 && (base[i - 1] == 'G' || base[i - 1] == 'Q')) return 0;
  return i + 1;
}

}  // namespace

int find_secondary_stress(std::string_view w, int stress) {
  const int n = static_cast<int>(w.size());
  if (stress < 1) return 0;
  std::string_view base;
  if (w.ends_with("MENTE") && stress == n - 3) {
    base = w.substr(0, n - 5);
    // The adjectives in -vel lost their written accent, and those in -r
    // (interiormente) keep a closed vowel; their rules already do well.
    if (base.size() < 4 || base.ends_with("VEL") || base.ends_with("R")) return 0;
    const int proparoxytone = accentless_proparoxytone(base);
    if (proparoxytone > 0) return proparoxytone;
    const int s = find_stressed_vowel(base);
    return s < static_cast<int>(base.size()) ? s : 0;  // not a final vowel: ALEGREMENTE keeps its e reduced
  }
  for (std::string_view suffix : {"ZINHO", "ZINHA", "ZINHOS", "ZINHAS", "INHO", "INHA", "INHOS", "INHAS"}) {
    if (w.ends_with(suffix) && stress == n - static_cast<int>(suffix.size()) + (suffix[0] == 'Z' ? 2 : 1)) {
      base = w.substr(0, n - suffix.size());
      break;
    }
  }
  if (base.empty()) return 0;
  for (int i = static_cast<int>(base.size()); i >= 1; --i) {
    if (text::is_rule_vowel(base[i - 1])) {
      // The glide of a diphthong is not the vowel (chapeuzinho).
      if (i >= 2 && (base[i - 1] == 'U' || base[i - 1] == 'I') && text::is_rule_vowel(base[i - 2]))
        return i - 1;
      return i;
    }
  }
  return 0;
}

void transcribe_word(const RuleSet& rules, std::string_view w, int stress, std::vector<std::string>& out) {
  const int n = static_cast<int>(w.size());
  const int primary = stress < 1 ? n + 1 : stress - 1;
  const int secondary = find_secondary_stress(w, stress) - 1;
  const Stress stress_index{primary, secondary < 0 ? -2 : secondary};
  bool stress_done = false;
  std::string phone;
  int p = 0;
  while (p < n) {
    const Rule* taken = nullptr;
    const uint8_t first = byte_of(w[p]);
    if (first >= 32) {
      for (const Rule& rule : rules.chains[first]) {
        if (w.compare(p, rule.match.size(), rule.match) != 0) continue;
        if (!left_matches(rule.left, w, p, stress_index)) continue;
        if (!right_matches(rule.right, w, p + rule.match.size())) continue;
        taken = &rule;
        break;
      }
    }
    if (taken == nullptr) {
      ++p;  // no rule: the letter is silent
      continue;
    }
    const std::string_view output = std::string_view(taken->output).substr(0, kOutputUsed);
    for (char c : output) {
      if (p >= primary && !stress_done) {
        phone += '>';
        stress_done = true;
      }
      if (c == '&') {
        out.push_back(phone);
        phone.clear();
      } else {
        phone += c;
      }
    }
    if (!output.empty()) {
      out.push_back(phone);
      phone.clear();
    }
    p += static_cast<int>(taken->match.size());
  }
  out.push_back(phone);
}

std::vector<std::string> transcribe(const RuleSet& rules, const ExceptionList& exceptions,
                                    const std::vector<std::string>& token_lines, bool final,
                                    bool liaison_skips_stress) {
  std::vector<std::string> out;
  out.reserve(token_lines.size() * 8);
  for (const std::string& line : token_lines) {
    out.push_back(";" + line);
    const size_t bar = line.find('|');
    const std::string w =
        upper_1252(bar == std::string::npos ? std::string_view() : std::string_view(line).substr(bar + 1));
    if (w.empty()) {
      out.push_back("__");
      out.push_back("");
      continue;
    }
    if (is_copied_punctuation(w[0])) {
      out.push_back(w[0] == ' ' ? std::string("_") : std::string("_") + w[0]);
      continue;
    }
    const std::string word = apply_exception(exceptions, w);
    const int stress = is_function_word(word) ? 0 : find_stressed_vowel(word);
    transcribe_word(rules, word, stress, out);
  }
  if (final) out.push_back("__");
  apply_liaison(out, liaison_skips_stress);
  return out;
}

void apply_liaison(std::vector<std::string>& lines, bool skips_stress) {
  for (size_t c = 3; c + 1 < lines.size(); ++c) {
    if (lines[c].empty() || lines[c][0] != ';') continue;
    std::string_view first = lines[c + 1];
    if (skips_stress && !first.empty() && first[0] == '>') first.remove_prefix(1);
    if (!first.empty() && byte_of(first[0]) == kStressEndMarker) first.remove_prefix(1);
    if (first.empty() || std::string_view("aeiouwy").find(first[0]) == std::string_view::npos) continue;
    std::string& last = lines[c - 2];
    if (last == "r2")
      last = "r";
    else if (last == "s2")
      last = "z";
  }
}

}  // namespace cantoria::brisa
