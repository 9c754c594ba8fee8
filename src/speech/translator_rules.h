// The text half of the diphone voice: Portuguese text to a phonetic
// transcription.
//
// The text is normalised (accented letters become a letter and a mark), cut
// into words, each word is looked up among the exceptions, its stressed vowel
// is marked by the Portuguese stress rules, and it is rewritten letter group
// by letter group with context rules read from the rule file.
//
// Transcription: each word in "[...]"; the outputs of its letter groups
// separated by "/"; a spelled word is one "[ /_c]" per character.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/build_variant.h"

namespace cantoria::translator {

inline constexpr size_t kMaxContext = 5;
inline constexpr size_t kMaxMatch = 5;
inline constexpr size_t kMaxOutput = 11;
inline constexpr size_t kMaxExceptions = 15000;
inline constexpr size_t kMaxExceptionLine = 255;
// Rules are kept in one list per first match character, codes 32 to 95.
inline constexpr int kFirstRuleChar = 32;
inline constexpr int kRuleLists = 64;

struct Rule {
  std::string left;   // read right to left from the character before the match
  std::string match;  // upper case
  std::string right;  // read left to right from the character after the match
  std::string output;
};

struct Exception {
  std::string key;
  std::string value;
};

// What a rule or exception file held, and what of it was left out.
struct LoadReport {
  int accepted = 0;
  int skipped = 0;
};

struct RuleSet {
  std::array<std::vector<Rule>, kRuleLists> lists;
  std::vector<Exception> exceptions;  // sorted by key, byte order
};

// Reads rule-file text. ";" lines are comments (unless comments is false:
// then they are read like any other line); a line without a match part, or
// whose match starts outside codes 32-95, is skipped. Over-long parts are
// cut to their sizes.
LoadReport parse_rules(std::string_view text, RuleSet& rules, bool comments = kFullBuild.rule_file_comments);
// Reads exception-file text ("key=value|comment"). Lines without "=", with
// an empty key, or longer than 255 characters are skipped; reading stops
// after 15000 entries.
LoadReport parse_exceptions(std::string_view text, RuleSet& rules);

// Accented letters to a letter and a mark, control and unknown characters
// to blank-NUL-blank, W/Y between letters to u/i.
std::string normalise_text(std::string_view text);

struct Word {
  std::string text;
  int vowels = 0;
  bool accented = false;
};
// The next word of normalised text from `pos` (moved past it); false at the end.
bool take_word(std::string_view text, size_t& pos, Word& word);

// The exception value for the word, with final "s"/"m" letters stripped and
// put back when only the shorter word is a key.
std::string apply_exceptions(const RuleSet& rules, const std::string& word);
// Upper-cases the stressed vowel when the word needs a mark.
void mark_stress(std::string& word, int vowels, bool accented);
// One word rewritten by the rules: "[" groups separated by "/" "]".
std::string rewrite_word(const RuleSet& rules, std::string_view word);

std::string translate(const RuleSet& rules, std::string_view text);

}  // namespace cantoria::translator
