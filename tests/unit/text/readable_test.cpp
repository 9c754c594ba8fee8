// What text from outside reads as once it is Windows-1252: every character
// the code page lacks becomes something a listener understands.
#include "text/readable.h"

#include <gtest/gtest.h>

#include <string>

#include "text/encoding.h"

namespace cantoria {
namespace {

struct Case {
  const char* utf8;
  const char* expected;  // Windows-1252
};

TEST(Readable, NamesTransliteratesAndComposes) {
  const Case cases[] = {
      // emoji and symbols by their Portuguese names, variation selectors dropped
      {"Bom dia ☀️ tudo bem?", "Bom dia sol tudo bem?"},  // utf8-literal
      {"👍", "polegar para cima"},                             // utf8-literal
      {"valeu👍.", "valeu polegar para cima."},                // utf8-literal
      {"(👍)", "(polegar para cima)"},                         // utf8-literal
      {"2 → 3", "2 seta apontando para a direita 3"},         // utf8-literal
      // a run of the same one said once, with its count
      {"😂😂😂", "rosto chorando de rir 3 vezes"},                                          // utf8-literal
      {"☀️☀️ ok", "sol 2 vezes ok"},                                             // utf8-literal
      {"😂👍", "rosto chorando de rir polegar para cima"},                                 // utf8-literal
      {"👍👍👍🏽", "polegar para cima 2 vezes polegar para cima, pele morena"},  // utf8-literal
      // sequences: skin tone, flag, keycap
      {"👍🏽", "polegar para cima, pele morena"},  // utf8-literal
      {"🇧🇷", "bandeira, Brasil"},                      // utf8-literal
      {"1️⃣", "tecla, 1"},                         // utf8-literal
      // other scripts
      {"Москва", "Moskva"},          // utf8-literal
      {"Łódź", "Lódz"},              // utf8-literal
      {"Ελλάδα", "Elláda"},          // utf8-literal
      {"中国", "zhong guo"},         // utf8-literal
      {"こんにちは", "konnichiha"},  // utf8-literal
      // compatibility forms and typographic punctuation
      {"𝐁𝐨𝐦 𝐝𝐢𝐚", "Bom dia"},      // utf8-literal
      {"ＡＢＣ", "ABC"},           // utf8-literal
      {"bem‐vindo", "bem-vindo"},  // utf8-literal
      // decomposed accents join their letter; others go with invisible marks
      {"cafe\u0301 e na\u0303o", "café e não"},  // utf8-literal
      {"a\u200Bb\u200Dc", "abc"},
      {"x\xEE\x80\x80y", "xy"},  // a private-use character: nothing known of it
      // text that was never UTF-8 is kept byte for byte
      {"n\xE3o \xF0\x9F", "n\xE3o \xF0\x9F"},
  };
  for (const Case& c : cases) {
    const std::string expected = cp1252_to_utf8(utf8_to_cp1252(c.expected, '#'));
    EXPECT_EQ(cp1252_to_utf8(utf8_to_readable_cp1252(c.utf8)), expected) << c.utf8;
  }
}

TEST(Readable, NoCharacterBecomesAQuestionMarkUnlessItWasOne) {
  // Every code point outside the code page, alone and inside a word.
  const std::u32string question_marks = U"\u2047\u2048\u2049\uFE16\uFE56\uFF1F";
  for (uint32_t cp = 0x100; cp < 0x30000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    if (question_marks.find(static_cast<char32_t>(cp)) != std::u32string::npos) continue;
    std::string utf8 = "q";  // no accent joins a q in the code page
    append_utf8(utf8, cp);
    utf8 += "b";
    const std::string got = utf8_to_readable_cp1252(utf8);
    ASSERT_EQ(got.find('?'), std::string::npos) << std::hex << cp;
    ASSERT_EQ(got.front(), 'q') << std::hex << cp;
    ASSERT_EQ(got.back(), 'b') << std::hex << cp;
  }
}

}  // namespace
}  // namespace cantoria
