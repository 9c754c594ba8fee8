/*
 * Turns text into MBROLA phone lines. It does this with tables read from a prosody file that has
 * duration, key-word and intonation sections, and with a sorted diphone list. make_tokens splits
 * text into word classes and sentence marks, and assign_patterns gives each token a three-level
 * pitch pattern from the first matching intonation rule, lowered by declination across a sentence.
 * make_phone_lines reads a transcription whose ";ppp|word" lines carry those patterns and writes
 * each phone with its duration and pitch targets, putting a short filler before any phone pair the
 * voice lacks. The tables must be loaded before any other call, and the last phone is kept in
 * PhoneLineState from one call to the next.
 */
#include "brisa/prosody.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "text/cp1252.h"
#include "text/literal.h"

namespace cantoria::brisa {

using text::byte_of;
using text::is_digit;
using text::is_text_letter;
using text::to_lower_1252;
using text::trim_blanks;
using text::upper_1252;

namespace {

// Duration in ms for a phone with no entry or an unreadable one.
constexpr int kDefaultDurationMs = 100;
// Percent: stressed phones last 145% of their base duration.
constexpr int kStressFactor = 145;
constexpr uint8_t kStressEndMarker = 168;  // "¨"

// Splits on '\n' and drops one trailing '\r', so CRLF files read the same; a final newline adds no
// empty line, and empty text gives no lines.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The body lines of a section: from its header to the next line that
// begins with "[", without blank and comment lines. False when absent.
bool section_lines(const std::vector<std::string_view>& lines, std::string_view header,
                   std::vector<std::string_view>& body) {
  body.clear();
  size_t i = 0;
  while (i < lines.size() && upper_1252(trim_blanks(lines[i])) != header) ++i;
  if (i == lines.size()) return false;
  // The next line beginning with "[" ends the section, whatever it names; '*' and ';' mark
  // comments only in the first column. Only the first matching header is read, and an empty body
  // still counts as found.
  for (++i; i < lines.size() && !(lines[i].size() > 0 && lines[i][0] == '['); ++i) {
    const std::string_view l = lines[i];
    if (trim_blanks(l).empty() || l[0] == '*' || l[0] == ';') continue;
    body.push_back(l);
  }
  return true;
}

// Allows blanks around the number and one leading '+'; everything else must be a number, so "12ms"
// and "" fail.
bool parse_int(std::string_view text, int& value) {
  text = trim_blanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty();
}

// Compares lower-cased Windows-1252 bytes as unsigned values. parse_diphones sorts with this order
// and has_diphone searches with it.
bool less_nocase(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return byte_of(to_lower_1252(x)) < byte_of(to_lower_1252(y));
  });
}

// Each digit indexes the pitch table; a leading '?' stands for the level the previous word ended
// on.
bool valid_pattern(std::string_view p) {
  return p.size() == 3 && (is_digit(p[0]) || p[0] == '?') && is_digit(p[1]) && is_digit(p[2]);
}

// Characters of a phone name in the diphone list; any other character separates the two names.
bool is_diphone_name_char(char c) {
  return c == '2' || c == '@' || c == '_' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The question that the last token ends: when a question word opens it,
// after any articles, prepositions and conjunctions, it is a question for
// information, whose melody falls at the end like a statement's.
void mark_question_word(std::vector<Token>& tokens) {
  // Called right after a "?" token is pushed, so there are at least two tokens; start is the first
  // token after the nearest sentence mark.
  size_t start = tokens.size() - 1;
  while (start > 0 && tokens[start - 1].word_class != "--") --start;
  for (size_t i = start; i + 1 < tokens.size(); ++i) {
    Token& t = tokens[i];
    const bool que = upper_1252(t.text) == "QUE";
    if (t.word_class == "QU" || que) {
      if (que) t.word_class = "QU";
      // The "?" token's class becomes "?Q", which intonation rules can match to give this question
      // a falling end.
      tokens.back().word_class = "?Q";
      return;
    }
    if (t.word_class != "AR" && t.word_class != "PR" && t.word_class != "CJ") return;
  }
}

}  // namespace

bool parse_prosody(ProsodyTables& t, std::string_view text, const MessageSink& show) {
  // Every table but the pitch table is reset, so a missing or malformed TABHERTZ line leaves the
  // previous table in use.
  t.durations.clear();
  t.keys.clear();
  t.rules.clear();
  t.base_hz = 230;
  t.declination_words = t.declination_steps = 0;
  const std::vector<std::string_view> lines = split_lines(text);
  std::vector<std::string_view> body;

  // A missing section stops the parse with a message and false, and the sections read before it
  // stay filled.
  if (!section_lines(lines, "[DURAÇÃO]"_cp, body)) {
    show("Duração dos difones errada ou ausente"_cp);
    return false;
  }
  for (std::string_view l : body) {
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos) {
      show(std::string("Configuração da prosódia: fonema errado: "_cp) + std::string(l));
      return false;
    }
    int ms = kDefaultDurationMs;
    // A bad or negative duration is reported, but the parse goes on with the default.
    if (!parse_int(l.substr(eq + 1), ms) || ms < 0) {
      show(std::string("Configuração da prosódia: fonema errado: "_cp) + std::string(l));
      ms = kDefaultDurationMs;
    }
    // Names keep their first two characters and durations are capped at 10000 ms; lines beyond
    // kMaxDurations are dropped without a message.
    if (t.durations.size() < ProsodyTables::kMaxDurations)
      t.durations.emplace_back(std::string(trim_blanks(l.substr(0, eq)).substr(0, 2)), std::min(ms, 10000));
  }

  if (!section_lines(lines, "[CHAVES]", body)) {
    show("Prosódia: palavras chaves ausentes"_cp);
    return false;
  }
  for (std::string_view l : body) {
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos) {
      show(std::string("Configuração da prosódia: chave errada: "_cp) + std::string(l));
      return false;
    }
    if (t.keys.size() < ProsodyTables::kMaxKeys)
      t.keys.emplace_back(upper_1252(trim_blanks(l.substr(0, eq))),
                          upper_1252(trim_blanks(l.substr(eq + 1))).substr(0, 2));
  }
  // A stable sort keeps duplicate words in file order, so word_class finds the one listed first.
  std::stable_sort(t.keys.begin(), t.keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  if (!section_lines(lines, "[PROSÓDIA]"_cp, body)) {
    show("Prosódia: especificações ausentes"_cp);
    return false;
  }
  for (std::string_view raw : body) {
    // The whole line is upper-cased, so keywords and class names match in any case.
    const std::string l = upper_1252(raw);
    const std::string_view lv = trim_blanks(l);
    if (lv.rfind("HERTZ=", 0) == 0) {
      int hz = 0;
      // A value outside 1..1000 is ignored silently, keeping 230 or an earlier HERTZ value.
      if (parse_int(lv.substr(6), hz) && hz > 0 && hz <= 1000) t.base_hz = hz;
      continue;
    }
    if (lv.rfind("TABHERTZ=", 0) == 0) {
      std::array<int, 10> values{};
      std::string_view rest = lv.substr(9);
      size_t count = 0;
      bool ok = true;
      // Up to ten comma-separated percentages are read. Fewer than ten, or any value outside
      // 0..1000, discards the line, and values past the tenth are ignored.
      while (ok && count < values.size()) {
        const size_t comma = rest.find(',');
        ok = parse_int(rest.substr(0, comma), values[count]) && values[count] >= 0 && values[count] <= 1000;
        ++count;
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
      if (ok && count == values.size()) t.pitch_table = values;  // otherwise the old table stays
      continue;
    }
    if (lv.rfind("DECLINAÇÃO="_cp, 0) == 0) {
      const std::string_view rest = lv.substr(11);
      const size_t comma = rest.find(',');
      int words = 0, steps = 0;
      // Example: "DECLINAÇÃO=3,2" lowers the levels by one step per three stressed words, two
      // steps at most. A bad line is reported and the values stay as they were.
      if (comma != std::string_view::npos && parse_int(rest.substr(0, comma), words) &&
          parse_int(rest.substr(comma + 1), steps) && words >= 0 && words <= 100 && steps >= 0 && steps <= 9) {
        t.declination_words = words;
        t.declination_steps = steps;
      } else {
        show(std::string("Configuração da prosódia: declinação errada: "_cp) + std::string(trim_blanks(raw)));
      }
      continue;
    }
    const size_t eq = l.find('=');
    if (eq == std::string::npos) {
      show(std::string("Configuração da prosódia: chave errada: "_cp) + l);
      return false;
    }
    IntonationRule rule;
    // The key is "previous|current|next", each part cut to three characters; an empty or missing
    // part matches any class, so "AR||XX=455" fits any word between an AR and an XX.
    std::string_view classes = trim_blanks(std::string_view(l).substr(0, eq));
    std::string* parts[3] = {&rule.previous, &rule.current, &rule.next};
    for (std::string* part : parts) {
      const size_t bar = classes.find('|');
      *part = std::string(classes.substr(0, std::min(bar, size_t{3})));
      if (bar == std::string_view::npos) {
        classes = {};
      } else {
        classes.remove_prefix(bar + 1);
      }
    }
    rule.pattern = std::string(trim_blanks(std::string_view(l).substr(eq + 1)));
    // Rules keep file order and rule_for takes the first that fits, so earlier lines win.
    if (!valid_pattern(rule.pattern)) continue;  // a pattern the pitch table cannot read
    if (t.rules.size() < ProsodyTables::kMaxRules) t.rules.push_back(std::move(rule));
  }
  return true;
}

bool load_prosody(ProsodyTables& tables, const std::string& path, const MessageSink& show) {
  // The whole file is read as bytes and parsed at once.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    show("Configuração da prosódia não foi achada"_cp);
    return false;
  }
  std::stringstream buffer;
  buffer << file.rdbuf();
  return parse_prosody(tables, buffer.str(), show);
}

void parse_diphones(DiphoneList& list, std::string_view text) {
  list.entries.clear();
  // Each line gives "first-second" from its first two runs of name characters, so "a b" gives
  // "a-b" and a line with one name gives "a-".
  for (std::string_view line : split_lines(text)) {
    line = trim_blanks(line);
    if (line.empty() || line[0] == '!' || line[0] == '*' || line[0] == ';') continue;
    size_t i = 0;
    while (i < line.size() && is_diphone_name_char(line[i])) ++i;
    std::string entry(line.substr(0, i));
    while (i < line.size() && !is_diphone_name_char(line[i])) ++i;
    const size_t second = i;
    while (i < line.size() && is_diphone_name_char(line[i])) ++i;
    entry += '-';
    entry += line.substr(second, i - second);
    list.entries.push_back(std::move(entry));
  }
  // Sorted for binary search; names that differ only in case count as one.
  std::sort(list.entries.begin(), list.entries.end(), less_nocase);
}

bool load_diphones(DiphoneList& list, const std::string& path) {
  // Cleared first, so a missing file leaves an empty list, where every has_diphone is false.
  list.entries.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream buffer;
  buffer << file.rdbuf();
  parse_diphones(list, buffer.str());
  return true;
}

bool has_diphone(const DiphoneList& list, std::string_view first, std::string_view second) {
  std::string key(first);
  key += '-';
  key += second;
  auto it = std::lower_bound(list.entries.begin(), list.entries.end(), key, less_nocase);
  // lower_bound gives the first entry not below key, and it is a match when key is not below it
  // either.
  return it != list.entries.end() && !less_nocase(key, *it);
}

std::string word_class(const ProsodyTables& t, std::string_view word) {
  const std::string key = upper_1252(word);
  auto it = std::lower_bound(t.keys.begin(), t.keys.end(), key,
                             [](const auto& entry, const std::string& k) { return entry.first < k; });
  // Words not in the key list get class "XX".
  if (it != t.keys.end() && it->first == key) return it->second;
  return "XX";
}

// The first entry wins. Stored names are at most two characters, so a longer phone name always
// gets the default.
int phone_duration(const ProsodyTables& t, std::string_view phone) {
  for (const auto& [name, ms] : t.durations)
    if (name == phone) return ms;
  return kDefaultDurationMs;
}

std::vector<Token> make_tokens(const ProsodyTables& t, std::string_view text) {
  std::vector<Token> tokens;
  // Each list opens with a sentence mark (class "--", empty text), which rule_for and the
  // declination count use as a sentence start.
  tokens.push_back({"--", ""});
  size_t p = 0;
  while (true) {
    while (p < text.size() && text[p] == ' ') ++p;
    if (p >= text.size()) break;
    const char c = text[p];
    // Two or more dots make one ".-" token with text ".", so an ellipsis also ends the sentence
    // below.
    if (c == '.' && p + 1 < text.size() && text[p + 1] == '.') {
      while (p < text.size() && text[p] == '.') ++p;
      tokens.push_back({".-", "."});
    } else if (!is_text_letter(c)) {
      // Any other non-letter is its own token, with the character doubled as its class: "," has
      // class ",,".
      tokens.push_back({std::string(2, c), std::string(1, c)});
      ++p;
    } else {
      const size_t start = p;
      while (p < text.size() && is_text_letter(text[p])) ++p;
      const std::string_view word = text.substr(start, p - start);
      tokens.push_back({word_class(t, word), std::string(word)});
    }
    const char first = tokens.back().text[0];
    if (first == '?') mark_question_word(tokens);
    if (first == '!' || first == '.' || first == '?') tokens.push_back({"--", ""});
  }
  return tokens;
}

namespace {

const IntonationRule* rule_for(const ProsodyTables& t, const std::vector<Token>& tokens, size_t i) {
  static const std::string kNone, kEnd = "--";
  auto fits = [](const std::string& pattern, const std::string& cls) { return pattern.empty() || pattern == cls; };
  // The first token's previous class is empty, which only a rule with an empty previous part fits;
  // past the end the next class is "--".
  const std::string& previous = i > 0 ? tokens[i - 1].word_class : kNone;
  const std::string& next = i + 1 < tokens.size() ? tokens[i + 1].word_class : kEnd;
  for (const IntonationRule& rule : t.rules)
    if (fits(rule.previous, previous) && fits(rule.current, tokens[i].word_class) && fits(rule.next, next))
      return &rule;
  return nullptr;
}

// A word that carries its own pitch (its pattern does not continue the
// previous word's level) counts for the declination.
bool carries_pitch(const Token& token, const IntonationRule* rule) {
  return rule != nullptr && rule->pattern[0] != '?' && !token.text.empty() && is_text_letter(token.text[0]);
}

}  // namespace

std::vector<std::string> assign_patterns(const ProsodyTables& t, const std::vector<Token>& tokens, size_t begin,
                                         size_t end, char previous_level) {
  std::vector<std::string> out;
  out.reserve(end - begin);
  // Stressed words since the start of the sentence, counted from there so
  // a sentence cut into pieces declines as one.
  int stressed = 0;
  if (t.declination_words > 0) {
    size_t start = std::min(begin, tokens.size());
    while (start > 0 && tokens[start - 1].word_class != "--") --start;
    for (size_t i = start; i < begin; ++i)
      if (carries_pitch(tokens[i], rule_for(t, tokens, i))) ++stressed;
  }
  for (size_t i = begin; i < end; ++i) {
    if (tokens[i].word_class == "--") stressed = 0;
    const IntonationRule* rule = rule_for(t, tokens, i);
    std::string pattern = rule ? rule->pattern : "555";
    // Only rules that ignore the next word are lowered. Example: with 3 words per step and 2
    // steps, after seven stressed words the step is min(7/3, 2) = 2, so "575" becomes "353"; no
    // level goes below 0.
    if (t.declination_words > 0 && rule && rule->next.empty()) {
      const int step = std::min(stressed / t.declination_words, t.declination_steps);
      for (char& digit : pattern)
        if (is_digit(digit)) digit = static_cast<char>('0' + std::max(digit - '0' - step, 0));
    }
    // A word is counted after its own pattern is set, so only the words before it lower it.
    if (carries_pitch(tokens[i], rule)) ++stressed;
    // For a piece's first token the level comes from the caller, which passes the last level of
    // the previous piece.
    if (pattern[0] == '?') pattern[0] = previous_level;
    previous_level = pattern[2];
    out.push_back(pattern + "|" + tokens[i].text);
  }
  return out;
}

std::vector<std::string> assign_patterns(const ProsodyTables& t, const std::vector<Token>& tokens) {
  return assign_patterns(t, tokens, 0, tokens.size());
}

std::vector<std::string> make_phone_lines(const ProsodyTables& t, const DiphoneList& diphones,
                                          PhoneLineState& state, const std::vector<std::string>& lines,
                                          double duration_factor, double pitch_factor) {
  std::vector<std::string> out;
  out.reserve(lines.size() + lines.size() / 8);
  // Phones use "555" until a ";ppp|word" line sets the pattern.
  std::string pattern = "555";
  int stress_state = 0, stress_factor = 100, word_length = 0;
  std::string previous = "_";
  // The current phone lives in state, so it carries between calls; an empty line (a word boundary)
  // clears it.
  std::string& current = state.current_phone;

  for (size_t i = 0; i < lines.size(); ++i) {
    std::string L = lines[i];
    const bool last_of_word = i + 1 == lines.size() || lines[i + 1].empty();
    if (L.empty()) {
      stress_factor = 100;
      current.clear();
    } else if (L[0] == ';') {
      // A ";ppp|word" line sets the word's pattern and restarts its stress state. word_length
      // counts the ";", so a nine-letter word counts 10.
      if (L.size() >= 5 && L[4] == '|') {
        pattern = L.substr(1, 3);
        L = ";" + L.substr(5);
        word_length = static_cast<int>(L.size());
        stress_state = 0;
      }
    } else {
      // '>' marks the stressed phone; stress_state 2 gives it the middle pitch target, and 145%
      // duration holds until the word ends or the end marker comes.
      if (L[0] == '>') {
        stress_factor = kStressFactor;
        L.erase(0, 1);
        if (!L.empty() && byte_of(L[0]) == kStressEndMarker) L.erase(0, 1);
        stress_state = 2;
      } else if (byte_of(L[0]) == kStressEndMarker) {
        L.erase(0, 1);
        stress_factor = 100;
      }
      int base = 0;
      std::string name;
      if (!L.empty() && L[0] == '_') {
        // A bare pause lasts 100 ms. "_ N" gives N ms, with 100 when N is negative or unreadable,
        // and other "_" names use the table.
        if (L == "_") L = "_ 100";
        if (L.size() > 1 && L[1] == ' ') {
          if (!parse_int(std::string_view(L).substr(2), base) || base < 0) base = kDefaultDurationMs;
        } else {
          base = phone_duration(t, L);
        }
        name = "_";
      } else {
        name = L;
        base = phone_duration(t, L);
        // Phones before the stress in long words are shortened: a length over 13 (";" counted)
        // gives 80%, 10 to 13 gives 90%.
        if (stress_state <= 1) {
          if (word_length > 13) base = base * 80 / 100;
          else if (word_length >= 10) base = base * 90 / 100;
        }
      }
      if (name.empty()) name = "_";
      current = name;
      // Example: base 100, stress 145 and factor 0.8 give trunc(11600) / 100 = 116 ms.
      const long duration = static_cast<long>(std::trunc(base * stress_factor * duration_factor)) / 100;
      L = name + " " + std::to_string(std::max(duration, 0L));
      auto add_target = [&](int digit, int position) {
        if (!is_digit(pattern[digit])) return;
        const int value = t.pitch_table[pattern[digit] - '0'];
        if (value == 0) return;
        // Table values are percent of base_hz: 100, pitch factor 1 and base 230 give 230 Hz. A
        // value of 0 or a non-digit level adds no target.
        const long hz = static_cast<long>(std::trunc(value * pitch_factor * t.base_hz)) / 100;
        L += " " + std::to_string(position) + " " + std::to_string(std::max(hz, 0L));
      };
      // The word's first phone carries the first level at its middle; later unstressed phones
      // before the stress carry none.
      if (stress_state == 0) {
        add_target(0, 50);
        stress_state = 1;
      } else if (stress_state == 2) {
        // A word stressed on its last phone moves to its end within the
        // stressed vowel: the rise and fall of "tá bom?" lie on "bom".
        if (last_of_word) {
          add_target(1, 40);
          add_target(2, 100);
        } else {
          add_target(1, 80);
        }
        stress_state = 3;
      } else if (stress_state == 3 && last_of_word) {
        add_target(2, 50);
      }
    }
    if (!current.empty()) {
      // When the voice lacks the previous-current pair, a 50 ms filler goes before the phone: a
      // pause after "r2" if "r2-_" exists, else "y" if previous-y exists, else a pause.
      if (!has_diphone(diphones, previous, current)) {
        if (previous == "r2" && has_diphone(diphones, "r2", "_")) out.push_back("_ 50");
        else if (has_diphone(diphones, previous, "y")) out.push_back("y 50");
        else out.push_back("_ 50");
      }
      // The filler is never recorded as previous, so the next check still starts from the real
      // phone.
      if (!L.empty()) previous = current;
    }
    out.push_back(std::move(L));
  }
  return out;
}

}  // namespace cantoria::brisa
