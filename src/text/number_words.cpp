#include "text/literal.h"
#include "text/number_words.h"

#include <array>

namespace cantoria::text {
namespace {

// One word in both spellings. Most words are spelled alike; the recorded
// voice's file names leave out the accent of "três" and the diaeresis of
// "cinqüenta" (they keep the "ã" and "õ" of the group names, which the file
// lookup drops itself).
struct Word {
  const char* written;
  const char* recorded;

  constexpr Word(const char* both) : written(both), recorded(both) {}
  constexpr Word(const char* w, const char* r) : written(w), recorded(r) {}

  const char* in(NumberSpelling spelling) const {
    return spelling == NumberSpelling::Written ? written : recorded;
  }
};

// The only words whose spellings differ.
constexpr Word kTres{"três"_cp, "tres"};
constexpr Word kCinquenta{"cinqüenta"_cp, "cinquenta"};

constexpr std::array<Word, 10> kUnits = {
    {"zero", "um", "dois", kTres, "quatro", "cinco", "seis", "sete", "oito", "nove"}};
constexpr std::array<Word, 10> kTeens = {
    {"dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"}};
constexpr std::array<Word, 10> kTens = {
    {"", "", "vinte", "trinta", "quarenta", kCinquenta, "sessenta", "setenta", "oitenta", "noventa"}};
constexpr std::array<Word, 10> kHundreds = {{"", "cento", "duzentos", "trezentos", "quatrocentos",
                                             "quinhentos", "seiscentos", "setecentos", "oitocentos",
                                             "novecentos"}};

struct GroupName {
  const char* singular;
  const char* plural;
};
// Trillions down to thousands; the units group has no name.
constexpr std::array<GroupName, 4> kGroupNames = {
    {{"trilhão "_cp, "trilhões "_cp}, {"bilhão "_cp, "bilhões "_cp}, {"milhão "_cp, "milhões "_cp}, {"mil ", "mil "}}};
constexpr int kGroups = int(kGroupNames.size()) + 1;

// One group of three digits: "cem", "cento e cinco", "vinte e um"...
std::string group_words(int h, int d, int u, NumberSpelling s) {
  if (h == 0 && d == 0 && u == 0) return {};
  if (h == 1 && d == 0 && u == 0) return "cem";
  std::string out;
  if (h != 0) {
    out += kHundreds[h].in(s);
    if (d == 0 && u == 0) return out;
    out += " e ";
  }
  if (d == 1) return out + kTeens[u].in(s);
  if (d != 0) {
    out += kTens[d].in(s);
    if (u == 0) return out;
    out += " e ";
  }
  if (u != 0) out += kUnits[u].in(s);
  return out;
}

}  // namespace

std::string cardinal_words(uint64_t value, NumberSpelling spelling) {
  if (value == 0) return kUnits[0].in(spelling);
  value %= 1000000000000000ULL;  // fifteen digits, as the groups hold
  std::array<int, kGroups> groups{};
  for (int g = kGroups - 1; g >= 0; --g) {
    groups[g] = int(value % 1000);
    value /= 1000;
  }
  std::array<std::string, kGroups> parts;
  int last = -1;
  for (int g = 0; g < kGroups; ++g) {
    const int n = groups[g];
    parts[g] = group_words(n / 100, n / 10 % 10, n % 10, spelling);
    if (n == 0) continue;
    last = g;
    if (g < kGroups - 1)
      parts[g] += std::string(" ") + (n == 1 ? kGroupNames[g].singular : kGroupNames[g].plural);
  }
  std::string out;
  for (int g = 0; g < kGroups; ++g) {
    if (parts[g].empty()) continue;
    // Only the last group is joined by "e": "mil e um", "dois milhões e quinhentos mil ".
    if (g == last && !out.empty()) out += "e ";
    out += parts[g];
  }
  // A thousand is "mil", never "um mil"; a million stays "um milhão".
  if (out.starts_with("um mil") && !out.starts_with("um milh")) out.erase(0, 3);
  return out;
}

std::string_view digit_word(int digit, NumberSpelling spelling) {
  return kUnits[size_t(digit)].in(spelling);
}

}  // namespace cantoria::text
