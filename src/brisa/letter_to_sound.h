// Letter-to-sound: the rule file, the exception list, the stressed-vowel
// finder, the rule matcher and the transcription driver with its liaison
// pass. Phone names are whatever the rule and exception files write; the
// driver itself only knows the pause phones and r2/s2.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/build_variant.h"

namespace cantoria::brisa {

// One rewrite rule: left(match)right=output. Contexts and match hold at
// most 5 characters, the output 20 (of which the first 11 are used).
struct Rule {
  std::string left, match, right, output;
};

struct RuleSet {
  // One chain per first character of the match, in file order.
  std::array<std::vector<Rule>, 256> chains;
  size_t count = 0;
  size_t skipped = 0;  // lines that were not rules (no "(", ")" or "=", or an empty match)
};

struct ExceptionEntry {
  std::string word, replacement;  // upper case
};

struct ExceptionList {
  static constexpr size_t kCapacity = 15000;
  std::vector<ExceptionEntry> entries;  // sorted by word, byte order
};

bool load_rules(RuleSet& rules, const std::string& path);
void parse_rules(RuleSet& rules, std::string_view text);
void release_rules(RuleSet& rules);
bool load_exceptions(ExceptionList& list, const std::string& path);
void parse_exceptions(ExceptionList& list, std::string_view text);

// The replacement of an upper-case word, trying it with trailing S and M
// moved off; the word itself when nothing matches.
std::string apply_exception(const ExceptionList& list, std::string_view word);
// 1-based position of the stressed vowel, 0 when the word has none.
int find_stressed_vowel(std::string_view word);
bool is_function_word(std::string_view upper_word);
// The base's stressed vowel (1-based) in an adverb in -mente or a
// diminutive in -inho/-zinho stressed at `stress`; 0 for other words.
int find_secondary_stress(std::string_view upper_word, int stress);
// Phone lines of one upper-case word; stress < 1 marks no phone. Always
// ends with an empty line.
void transcribe_word(const RuleSet& rules, std::string_view word, int stress, std::vector<std::string>& out);
// Token lines "DDD|text" to phone lines: a comment line per token, then its
// phones or its pause; "__" for sentence marks and at the end (unless
// `final` is false, for a text cut into pieces); then the liaison pass.
std::vector<std::string> transcribe(const RuleSet& rules, const ExceptionList& exceptions,
                                    const std::vector<std::string>& token_lines, bool final = true,
                                    bool liaison_skips_stress = kFullBuild.liaison_skips_stress);
// Final r2 and s2 before a word that begins with a vowel become r and z.
// The vowel is looked for behind a leading "¨", and behind a stress mark
// ">" too when skips_stress is set.
void apply_liaison(std::vector<std::string>& lines, bool skips_stress = kFullBuild.liaison_skips_stress);

}  // namespace cantoria::brisa
