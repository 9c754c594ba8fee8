// Brisa's data files from outside (a user may replace any of them): the
// exception, prosody, diphone and abbreviation files on arbitrary bytes,
// then a text through the whole front-end with what they gave. The input
// is cut at NUL bytes into those four files and the text; the letter rules
// are the shipped ones.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "brisa/letter_to_sound.h"
#include "brisa/normaliser.h"
#include "brisa/prosody.h"

namespace {

using namespace cantoria::brisa;

const RuleSet& shipped_rules() {
  static const RuleSet rules = [] {
    RuleSet r;
    load_rules(r, CANTORIA_SOURCE_DIR "/data/brisa/portug.nrl");
    return r;
  }();
  return rules;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string_view> parts;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t start = 0;
  while (parts.size() < 4) {
    const size_t cut = input.find('\0', start);
    if (cut == std::string_view::npos) break;
    parts.push_back(input.substr(start, cut - start));
    start = cut + 1;
  }
  parts.push_back(input.substr(std::min(start, input.size())));
  parts.resize(5);
  const std::string_view text = parts[4];

  ExceptionList exceptions;
  parse_exceptions(exceptions, parts[0]);
  if (exceptions.entries.size() > ExceptionList::kCapacity) __builtin_trap();
  ProsodyTables tables;
  parse_prosody(tables, parts[1], [](std::string_view) {});
  if (tables.durations.size() > ProsodyTables::kMaxDurations ||
      tables.keys.size() > ProsodyTables::kMaxKeys || tables.rules.size() > ProsodyTables::kMaxRules)
    __builtin_trap();
  DiphoneList diphones;
  parse_diphones(diphones, parts[2]);
  Abbreviations abbreviations;
  parse_abbreviations(abbreviations, parts[3]);

  const std::string normal = normalise_text(abbreviations, text);
  const std::vector<Token> tokens = make_tokens(tables, normal);
  const std::vector<std::string> token_lines = assign_patterns(tables, tokens);
  const std::vector<std::string> phones = transcribe(shipped_rules(), exceptions, token_lines);
  PhoneLineState state;
  make_phone_lines(tables, diphones, state, phones, 0.8, 1.0);
  return 0;
}
