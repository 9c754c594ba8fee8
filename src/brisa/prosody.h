// Prosody: tokens with word classes, intonation patterns from the classes
// around each token, and the phone lines for MBROLA with durations, pitch
// targets and the glides that bridge diphones the voice lacks. All of it is
// driven by one data file (durations, word classes, intonation rules and
// the pitch table).
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cantoria::brisa {

struct IntonationRule {
  std::string previous, current, next;  // class patterns, empty matches any
  std::string pattern;                  // "DDD" or "?DD"
};

struct ProsodyTables {
  static constexpr size_t kMaxDurations = 100;
  static constexpr size_t kMaxKeys = 1000;
  static constexpr size_t kMaxRules = 300;
  std::vector<std::pair<std::string, int>> durations;  // phone (2 chars at most), ms
  std::vector<std::pair<std::string, std::string>> keys;  // word -> class, sorted by word
  std::vector<IntonationRule> rules;
  int base_hz = 230;
  std::array<int, 10> pitch_table{};  // percent of base_hz per pattern digit
  // Declination: the patterns of rules that do not look at the next token
  // step one level down every `declination_words` stressed words of a
  // sentence, at most `declination_steps` levels; 0 words turns it off.
  int declination_words = 0;
  int declination_steps = 0;
};

// The voice's diphones as "a-b", sorted without regard to case.
struct DiphoneList {
  std::vector<std::string> entries;
};

// What the phone-line step keeps from one text to the next.
struct PhoneLineState {
  std::string current_phone;
};

struct Token {
  std::string word_class;  // two characters
  std::string text;
};

using MessageSink = std::function<void(std::string_view message)>;

// Reads the three sections; each problem is shown through `show` (see the
// docs for which ones stop the load). The pitch table keeps its previous
// values when the file has no TABHERTZ line.
bool load_prosody(ProsodyTables& tables, const std::string& path, const MessageSink& show);
bool parse_prosody(ProsodyTables& tables, std::string_view text, const MessageSink& show);
bool load_diphones(DiphoneList& list, const std::string& path);
void parse_diphones(DiphoneList& list, std::string_view text);
bool has_diphone(const DiphoneList& list, std::string_view first, std::string_view second);

std::string word_class(const ProsodyTables& tables, std::string_view word);
int phone_duration(const ProsodyTables& tables, std::string_view phone);
// Tokens of a text: a "--" opens every sentence; a question mark that ends a
// question opened by a question word (after articles, prepositions and
// conjunctions: "E onde...?", "O que...?", "Por que...?") gets the class
// "?Q" and a "que" that opens it the class "QU".
std::vector<Token> make_tokens(const ProsodyTables& tables, std::string_view text);
// Token lines "DDD|text" for tokens [begin, end), looking at the classes of
// the tokens just outside the range as neighbours. The end of the text
// counts as a sentence start "--" after the last token, so a text without a
// final stop ends like a statement.
std::vector<std::string> assign_patterns(const ProsodyTables& tables, const std::vector<Token>& tokens,
                                         size_t begin, size_t end, char previous_level = '5');
std::vector<std::string> assign_patterns(const ProsodyTables& tables, const std::vector<Token>& tokens);
std::vector<std::string> make_phone_lines(const ProsodyTables& tables, const DiphoneList& diphones,
                                          PhoneLineState& state, const std::vector<std::string>& lines,
                                          double duration_factor, double pitch_factor);

}  // namespace cantoria::brisa
