// The rule reader and matcher, the exception list and the prosody steps on
// arbitrary bytes: the input up to the first NUL is a rule file, the rest a
// line of text that goes through the whole front-end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "brisa/letter_to_sound.h"
#include "brisa/prosody.h"
#include "text/literal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cantoria::brisa;
  using namespace cantoria::literals;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t cut = input.find('\0');
  RuleSet rules;
  parse_rules(rules, input.substr(0, cut));
  const std::string_view text = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

  ExceptionList exceptions;
  parse_exceptions(exceptions, "CASA=KAZA\nSEM\n");
  ProsodyTables tables;
  parse_prosody(tables,
                "[DURAÇÃO]\na=90\n[CHAVES]\nde=PR\n[PROSÓDIA]\nTABHERTZ=0,1,2,3,4,5,6,7,8,9\n|XX|=?75\n"_cp,
                [](std::string_view) {});
  DiphoneList diphones;
  parse_diphones(diphones, "_-a\na-_\n");
  const std::vector<Token> tokens = make_tokens(tables, text);
  const std::vector<std::string> token_lines = assign_patterns(tables, tokens);
  const std::vector<std::string> phones = transcribe(rules, exceptions, token_lines);
  PhoneLineState state;
  make_phone_lines(tables, diphones, state, phones, 0.8, 1.0);
  // A word gives at most 11 output characters per letter, so at most that many phones.
  if (phones.size() > 13 * (text.size() + 2) + 8) __builtin_trap();
  return 0;
}
