// Windows-1252 text written as UTF-8 in the sources: what the compiler stores.
#include "text/literal.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "text/encoding.h"

namespace cantoria {
namespace {

// Every character of the code page converts to its own byte (the undefined
// bytes come back as the C1 controls they map to).
consteval bool every_byte_round_trips() {
  for (int b = 1; b < 256; ++b)
    if (cp1252(cp1252_to_unicode(static_cast<uint8_t>(b))) != static_cast<char>(b)) return false;
  return true;
}
static_assert(every_byte_round_trips());
static_assert(cp1252(U'ã') == '\xE3' && cp1252(U'€') == '\x80' && cp1252(U'Ÿ') == '\x9F');

// Tables of words are constant expressions either way they are written.
constexpr const char* kWords[] = {"TÍTULO"_cp, "LÊ"_cp, "SENÃO"_cp};
constexpr std::array<std::string_view, 2> kDays = {"Terça"_cp, "Sábado"_cpv};
static_assert(std::string_view(kWords[0]) == "T\xCDTULO");
static_assert(kDays[1] ==
              "S\xE1"
              "bado");

TEST(Cp1252Literal, StoresTheCodePageBytes) {
  struct Case {
    std::string_view converted;
    std::string_view expected;
  };
  const Case cases[] = {
      {"Divisão por zero"_cp, "Divis\xE3o por zero"},
      {"ÁÉÍÓÚ àâêôãõ çÇ ü"_cp, "\xC1\xC9\xCD\xD3\xDA \xE0\xE2\xEA\xF4\xE3\xF5 \xE7\xC7 \xFC"},
      {"€ “aspas” — ‰ Œ ž ¬"_cp,
       "\x80 \x93"
       "aspas\x94 \x97 \x89 \x8C \x9E \xAC"},
      {"plain ascii"_cp, "plain ascii"},
      {""_cp, ""},
      {R"(raw "ação")"_cp, "raw \"a\xE7\xE3o\""},
      {"ação "
       "junta"_cp,
       "a\xE7\xE3o junta"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.converted, c.expected) << cp1252_to_utf8(c.expected);
}

TEST(Cp1252Literal, WorksWhereAPlainLiteralDid) {
  EXPECT_EQ("Divisão"_cp + std::string(" por zero"), "Divis\xE3o por zero");
  const std::string_view view = "não"_cp;
  EXPECT_EQ(view.size(), 3u);
  EXPECT_EQ("não"_cpv, view);
  EXPECT_EQ(std::string("a\0ção"_cpv).size(), 5u);  // the view keeps an embedded NUL
  switch (std::string("ç"_cp)[0]) {
    case cp1252(U'ç'):
      break;
    default:
      ADD_FAILURE() << "the character and the literal disagree";
  }
}

}  // namespace
}  // namespace cantoria
