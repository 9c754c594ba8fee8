/*
 * Spells numbers out as Brazilian Portuguese words. cardinal_words splits a value into five groups
 * of three digits. It spells each group with group_words, which takes hundreds, teens and tens
 * from the shared text number words and adds the feminine forms, then joins the groups with their
 * names and the "e" rule. ordinal_words builds ordinals below 2000 from per-digit tables,
 * digit_by_digit names digits one by one, and roman_value accepts a Roman numeral only when its
 * usual spelling gives back the same letters.
 */
#include "brisa/numbers.h"

#include <array>

#include "text/literal.h"
#include "text/number_words.h"

namespace cantoria::brisa {
namespace {

// The three ordinal tables are indexed by the units, tens and hundreds digit; index 0 is never
// read because ordinal_words skips zero digits.
constexpr std::array<const char*, 10> kOrdinalUnits = {
    "", "primeiro", "segundo", "terceiro", "quarto", "quinto", "sexto", "sétimo"_cp, "oitavo", "nono"};
constexpr std::array<const char*, 10> kOrdinalTens = {"",
                                                      "décimo"_cp,
                                                      "vigésimo"_cp,
                                                      "trigésimo"_cp,
                                                      "quadragésimo"_cp,
                                                      "quinquagésimo"_cp,
                                                      "sexagésimo"_cp,
                                                      "septuagésimo"_cp,
                                                      "octagésimo"_cp,
                                                      "nonagésimo"_cp};
constexpr std::array<const char*, 10> kOrdinalHundreds = {"",
                                                          "centésimo"_cp,
                                                          "ducentésimo"_cp,
                                                          "tricentésimo"_cp,
                                                          "quadrigentésimo"_cp,
                                                          "quingentésimo"_cp,
                                                          "seiscentésimo"_cp,
                                                          "septigentésimo"_cp,
                                                          "octigentésimo"_cp,
                                                          "nongentésimo"_cp};

struct GroupName {
  const char* singular;
  const char* plural;
};
// Names run from the highest group down, so index g of cardinal_words' group array (0 trillions to
// 3 thousands) finds its name here; the units group, index 4, has none.
constexpr std::array<GroupName, 4> kGroupNames = {{{"trilhão"_cp, "trilhões"_cp},
                                                   {"bilhão"_cp, "bilhões"_cp},
                                                   {"milhão"_cp, "milhões"_cp},
                                                   {"mil", "mil"}}};
// Five groups of three digits, so at most fifteen digits are spelled.
constexpr int kGroups = int(kGroupNames.size()) + 1;

// Only one and two change for a feminine noun. group_words never passes zero here, because a zero
// tens and units digit either returns early or means n itself is zero.
std::string unit_word(int u, Gender g) {
  if (g == Gender::Feminine && u == 1) return "uma";
  if (g == Gender::Feminine && u == 2) return "duas";
  return std::string(text::digit_word(u, text::NumberSpelling::Written));
}

// One group of three digits.
std::string group_words(int n, Gender g) {
  // The three digits of a group 0..999: 347 gives h 3, d 4, u 7.
  const int h = n / 100, d = n / 10 % 10, u = n % 10;
  if (n == 0) return {};
  // Exactly one hundred is "cem"; 101 to 199 take "cento".
  if (n == 100) return "cem";
  std::string out;
  if (h != 0) {
    // "cento" stays; "duzentos" ... "novecentos" agree: "duzentas".
    const std::string hundreds = text::cardinal_words(uint64_t(h) * 100, text::NumberSpelling::Written);
    out = h == 1 ? "cento" : hundreds;
    // The masculine hundreds end in "os", so the last two bytes become "as": "duzentos" gives
    // "duzentas".
    if (h > 1 && g == Gender::Feminine) out.back() = 's', out[out.size() - 2] = 'a';
    if (d == 0 && u == 0) return out;
    out += " e ";
  }
  if (d == 0) return out + unit_word(u, g);
  // Ten to nineteen are whole words of their own, so no "e" is inserted.
  if (d == 1) return out + text::cardinal_words(uint64_t(10 + u), text::NumberSpelling::Written);
  out += text::cardinal_words(uint64_t(d) * 10, text::NumberSpelling::Written);
  // Example: 221 feminine gives "duzentas e vinte e uma".
  if (u != 0) out += " e " + unit_word(u, g);
  return out;
}

// Ordinal words end in "o", so replacing the last byte gives the feminine: "primeiro" gives
// "primeira".
std::string feminine(std::string word) {
  if (!word.empty()) word.back() = 'a';
  return word;
}

}  // namespace

std::string cardinal_words(uint64_t value, Gender gender) {
  if (value == 0) return "zero";
  // Keeps the low fifteen digits. A nonzero multiple of 10^15 reduces to 0 only after the zero
  // test, so it yields an empty string.
  value %= 1000000000000000ULL;
  std::array<int, kGroups> groups{};
  // Filled from the units upward, so groups[0] holds the trillions: 1234567 gives {0, 0, 1, 234,
  // 567}.
  for (int g = kGroups - 1; g >= 0; --g) {
    groups[g] = int(value % 1000);
    value /= 1000;
  }
  // The lowest nonzero group, the only one that may follow an "e".
  int last = -1;
  for (int g = 0; g < kGroups; ++g)
    if (groups[g] != 0) last = g;
  std::string out;
  for (int g = 0; g < kGroups; ++g) {
    const int n = groups[g];
    if (n == 0) continue;
    // The count of millions and above is masculine: "duzentos milhões".
    const Gender agree = g >= kGroups - 2 ? gender : Gender::Masculine;
    std::string words = group_words(n, agree);
    // "mil", never "um mil"; "um milhão" keeps its "um".
    if (g == kGroups - 2 && n == 1) words.clear();
    if (g < kGroups - 1)
      words +=
          std::string(words.empty() ? "" : " ") + (n == 1 ? kGroupNames[g].singular : kGroupNames[g].plural);
    // The last group is joined with "e" only when it is below a hundred or
    // a round hundred: "mil e quinhentos", "dois mil e vinte", but "mil
    // oitocentos e vinte e dois".
    if (!out.empty()) out += g == last && (n < 100 || n % 100 == 0) ? " e " : " ";
    // Example: 1500 gives groups {0, 0, 0, 1, 500}, then "mil", then 500 is last and round, giving
    // "mil e quinhentos".
    out += words;
  }
  return out;
}

std::string ordinal_words(uint64_t value, Gender gender) {
  // From 2000 up the gender is ignored and the masculine cardinal is returned.
  if (value >= 2000) return cardinal_words(value);
  if (value == 0) return "zero";
  // Below 2000 the thousands digit is 0 or 1, so "milésimo" is the only thousands word needed.
  const int digits[4] = {int(value / 1000 % 10), int(value / 100 % 10), int(value / 10 % 10),
                         int(value % 10)};
  std::string out;
  for (int i = 0; i < 4; ++i) {
    if (digits[i] == 0) continue;
    // Example: 1021 feminine gives digits {1, 0, 2, 1} and then "milésima vigésima primeira".
    const char* word = i == 0   ? "milésimo"_cp
                       : i == 1 ? kOrdinalHundreds[size_t(digits[i])]
                       : i == 2 ? kOrdinalTens[size_t(digits[i])]
                                : kOrdinalUnits[size_t(digits[i])];
    if (!out.empty()) out += ' ';
    out += gender == Gender::Feminine ? feminine(word) : std::string(word);
  }
  return out;
}

// Non-digits are skipped, so "0-07" gives "zero zero sete" and text without digits gives an empty
// string.
std::string digit_by_digit(std::string_view digits) {
  std::string out;
  for (char c : digits) {
    if (c < '0' || c > '9') continue;
    if (!out.empty()) out += ' ';
    out += text::digit_word(c - '0', text::NumberSpelling::Written);
  }
  return out;
}

int roman_value(std::string_view letters) {
  // MMMDCCCLXXXVIII (3888) is the longest usual spelling below 4000, at fifteen letters.
  if (letters.empty() || letters.size() > 15) return 0;
  auto value_of = [](char c) {
    switch (c) {
      case 'I':
        return 1;
      case 'V':
        return 5;
      case 'X':
        return 10;
      case 'L':
        return 50;
      case 'C':
        return 100;
      case 'D':
        return 500;
      case 'M':
        return 1000;
      default:
        return 0;
    }
  };
  int total = 0;
  for (size_t i = 0; i < letters.size(); ++i) {
    const int v = value_of(letters[i]);
    // Any other character, lower-case letters included, means the string is not a numeral.
    if (v == 0) return 0;
    const int next = i + 1 < letters.size() ? value_of(letters[i + 1]) : 0;
    // A letter is subtracted when the next one is worth more: "XIV" is 10 - 1 + 5 = 14.
    total += next > v ? -v : v;
  }
  if (total <= 0 || total >= 4000) return 0;
  // Only the usual spelling counts ("IIII", "IC", "VX" are not numerals):
  // written back out, the value must give the same letters.
  static constexpr std::array<std::pair<int, const char*>, 13> kParts = {{{1000, "M"},
                                                                          {900, "CM"},
                                                                          {500, "D"},
                                                                          {400, "CD"},
                                                                          {100, "C"},
                                                                          {90, "XC"},
                                                                          {50, "L"},
                                                                          {40, "XL"},
                                                                          {10, "X"},
                                                                          {9, "IX"},
                                                                          {5, "V"},
                                                                          {4, "IV"},
                                                                          {1, "I"}}};
  // Rebuilds the numeral greedily from the largest part down. "IIII" totals 4 but rebuilds as
  // "IV", so it gives 0.
  std::string canonical;
  int rest = total;
  for (const auto& [v, s] : kParts)
    while (rest >= v) canonical += s, rest -= v;
  return canonical == letters ? total : 0;
}

}  // namespace cantoria::brisa
