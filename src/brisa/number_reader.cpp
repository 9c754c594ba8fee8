// Everything that starts with a digit or a currency sign: money, dates,
// times, codes, quantities with their unit or noun.
#include <algorithm>
#include <array>

#include "brisa/text_reader.h"
#include "brisa/vocabulary.h"
#include "text/cp1252.h"
#include "text/literal.h"

namespace cantoria::brisa {
namespace {

using text::is_digit;
using text::is_text_letter;

// A currency: the sign as written, its singular and plural names, and the gender that the count
// takes, so that the result reads "duas libras" but "dois reais". read_named_amount also matches
// these names after an amount.
struct Currency {
  std::string_view sign;
  const char* one;
  const char* many;
  Gender gender;
};
constexpr Currency kCurrencies[] = {
    {"R$", "real", "reais", Gender::Masculine},          {"US$", "dólar"_cp, "dólares"_cp, Gender::Masculine},
    {"U$", "dólar"_cp, "dólares"_cp, Gender::Masculine}, {"€"_cpv, "euro", "euros", Gender::Masculine},
    {"£"_cpv, "libra", "libras", Gender::Feminine},      {"$", "dólar"_cp, "dólares"_cp, Gender::Masculine},
};

struct Scale {
  std::string_view word;
  const char* said;
  bool takes_de;  // "dois milhões de reais", but "dois mil reais"
};
// The short forms "mi" and "bi" are said as plurals. For example, "R$ 3 mi" becomes "três milhões
// de reais".
constexpr Scale kScales[] = {
    {"mil", "mil", false},      {"milhão"_cpv, "milhão"_cp, true},   {"milhões"_cpv, "milhões"_cp, true},
    {"mi", "milhões"_cp, true}, {"bilhão"_cpv, "bilhão"_cp, true},   {"bilhões"_cpv, "bilhões"_cp, true},
    {"bi", "bilhões"_cp, true}, {"trilhão"_cpv, "trilhão"_cp, true}, {"trilhões"_cpv, "trilhões"_cp, true}};

// The word is lower-cased and then compared exactly, so "Mil" matches and "milhares" does not. The
// result points into the static table, or is null when nothing matches.
const Scale* scale_of(std::string_view word) {
  const std::string w = text::lower_1252(word);
  for (const Scale& s : kScales)
    if (w == s.word) return &s;
  return nullptr;
}

// Feminine-looking words that never are the noun a number counts.
bool is_function_word(std::string_view lower) {
  // When gender_of_what_follows finds one of these words after a number, it keeps the count
  // masculine rather than asking is_feminine_noun.
  static constexpr std::string_view kWords[] = {
      "a",      "as",     "da",     "das",        "na",      "nas",     "pela",    "pelas",  "essa",
      "essas",  "esta",   "estas",  "aquela",     "aquelas", "sua",     "suas",    "minha",  "minhas",
      "tua",    "tuas",   "nossa",  "nossas",     "dela",    "delas",   "ela",     "elas",   "toda",
      "todas",  "outra",  "outras", "uma",        "umas",    "cada",    "nenhuma", "alguma", "algumas",
      "muita",  "muitas", "poucas", "várias"_cpv, "tantas",  "quantas", "ambas",   "sobre",  "para",
      "contra", "agora",  "ainda",  "fora",       "embora",  "nessa",   "nessas",  "nesta",  "nestas",
      "numa",   "numas",  "pra",    "mais",       "menos",   "depois",  "antes",   "apenas", "mas",
      "desta",  "dessa",  "destas", "dessas",     "naquela", "daquela", "quase",   "cerca",  "entre"};
  // The match is exact and case-sensitive, so callers pass a word they have already lower-cased.
  return std::find(std::begin(kWords), std::end(kWords), lower) != std::end(kWords);
}

// Nouns that a number labels rather than counts: "capítulo 1", "sala 1".
bool labels_with_number(std::string_view lower) {
  // This list is consulted only when the value is exactly 1 and the word comes before the number.
  // In that case the number keeps its masculine form instead of agreeing with the noun that
  // follows it.
  static constexpr std::string_view kWords[] = {
      "capítulo"_cpv, "cap",       "página"_cpv, "pág"_cpv, "parte",  "fase",        "número"_cpv,    "item",
      "artigo",       "art",       "linha",      "sala",    "andar",  "volume",      "vol",           "lei",
      "nível"_cpv,    "opção"_cpv, "versão"_cpv, "rodada",  "etapa",  "questão"_cpv, "exercício"_cpv, "passo",
      "grupo",        "turma",     "bloco",      "casa",    "quarto", "apartamento", "ônibus"_cpv,    "linha",
      "canal",        "porta",     "seção"_cpv,  "classe",  "nota",   "placa",       "vaga",          "senha",
      "conta",        "loja",      "rua",        "avenida", "rota",   "ano",         "dia",           "em",
      "até"_cpv,      "desde",     "o",          "no",      "do",     "ao"};
  return std::find(std::begin(kWords), std::end(kWords), lower) != std::end(kWords);
}

// Returns zero when i is at or past the end, or on a non-digit. Callers read that zero as "no
// digits here".
size_t digit_run(std::string_view t, size_t i) {
  size_t n = 0;
  while (i + n < t.size() && is_digit(t[i + n])) ++n;
  return n;
}

// Expects digits only and folds them in base 10, so an empty view gives 0. Callers that read
// unbounded runs cut them to 15 digits first.
uint64_t value_of(std::string_view digits) {
  uint64_t v = 0;
  for (char c : digits) v = v * 10 + uint64_t(c - '0');
  return v;
}

// Leading zeros said one by one, then the rest as a number: "09" "zero nove".
std::string group_words(std::string_view digits) {
  std::string out;
  size_t i = 0;
  while (i + 1 < digits.size() && digits[i] == '0') out += "zero ", ++i;
  return out + cardinal_words(value_of(digits.substr(i)));
}

std::string time_words(uint64_t hours, uint64_t minutes) {
  // Hours are feminine, and 0 and 1 take the singular "hora". Minutes are masculine and are left
  // out entirely when zero, as in "14h00".
  std::string out = cardinal_words(hours, Gender::Feminine) + (hours < 2 ? " hora" : " horas");
  if (minutes != 0) out += " e " + cardinal_words(minutes) + (minutes == 1 ? " minuto" : " minutos");
  return out;
}

}  // namespace

// Returns false without moving p_ when no sign matches or the sign is not followed by digits. On
// success p_ ends after the amount, or after the scale word when there is one.
bool TextReader::read_money() {
  for (const Currency& c : kCurrencies) {
    if (t_.substr(p_, c.sign.size()) != c.sign) continue;
    // The sign ends a word: "US$" is no money inside "ABUS$".
    if (p_ > 0 && is_text_letter(t_[p_ - 1])) return false;
    size_t i = p_ + c.sign.size();
    // Allows one blank between sign and digits, so both "R$ 10" and "R$10" are read.
    if (at(i) == ' ') ++i;
    if (!digit_at(i)) return false;
    std::string whole;
    while (true) {
      const size_t n = digit_run(t_, i);
      whole += t_.substr(i, n);
      i += n;
      // A dot counts as a thousands separator only when exactly three digits follow it. For
      // example, "1.234.567" collects "1234567", while in "1.23" reading stops at the dot.
      if (at(i) == '.' && digit_run(t_, i + 1) == 3)
        ++i;
      else
        break;
    }
    std::string cents;
    if (at(i) == ',' && digit_at(i + 1)) {
      cents = t_.substr(i + 1, digit_run(t_, i + 1));
      i += 1 + cents.size();
    }
    // At most 15 digits are valued, which keeps the amount far below the uint64_t limit.
    const uint64_t units = value_of(whole.substr(0, 15));
    size_t after_scale = 0;
    // after_scale is where reading resumes, but only if the next word turns out to be a scale.
    const Scale* scale = scale_of(next_word(i, &after_scale));
    p_ = i;
    if (scale) {
      // "R$ 2,5 milhões": the number, its scale, then the currency.
      std::string words = cardinal_words(units, scale->takes_de ? Gender::Masculine : c.gender);
      if (!cents.empty()) words += " vírgula "_cp + group_words(cents);
      say(words);
      say(scale->said);
      say(std::string(scale->takes_de ? "de " : "") + c.many);
      p_ = after_scale;
      return true;
    }
    // With three or more decimals the amount is not cents. The decimals are said as one number and
    // the currency goes in the plural.
    if (cents.size() > 2) {  // not cents: read the decimals as they stand
      say(cardinal_words(units) + " vírgula "_cp + group_words(cents));
      say(c.many);
      return true;
    }
    // A single decimal digit means tenths. For example, "R$ 2,5" gives 50 centavos, while two
    // digits are taken as written.
    const uint64_t hundredths = cents.empty() ? 0 : value_of(cents) * (cents.size() == 1 ? 10 : 1);
    // The whole part is said when it is non-zero or when the amount is zero. So "R$ 0,00" gives
    // "zero reais", and "R$ 0,50" goes straight to "cinquenta centavos".
    if (units > 0 || hundredths == 0) {
      say(cardinal_words(units, c.gender));
      // Only whole millions take "de". For example, 2.000.000 gives "dois milhões de reais", but
      // 2.500.000 gives plain "reais".
      const bool round_millions = units >= 1000000 && units % 1000000 == 0;
      say(units == 1 ? c.one : round_millions ? std::string("de ") + c.many : std::string(c.many));
    }
    if (hundredths > 0) {
      if (units > 0) say("e");
      say(cardinal_words(hundredths));
      say(hundredths == 1 ? "centavo" : "centavos");
    }
    return true;
  }
  return false;
}

void TextReader::read_numeric() {
  // The order matters. Dates are tried first, so "12/05" is a day and month rather than a
  // fraction, and codes are tried before quantities. read_quantity is the fallback.
  if (read_date() || read_time() || read_fraction() || read_digit_groups() || read_glued()) return;
  read_quantity();
}

// dd/mm/aaaa (also with "-" or "." and a four-digit year), dd/mm, mm/aaaa
// and aaaa-mm-dd.
bool TextReader::read_date() {
  const size_t d1 = digit_run(t_, p_);
  const char sep = at(p_ + d1);
  // The ISO form needs exact positions: four digits, "-", two digits, "-", two digits, ten
  // characters in all.
  if (d1 == 4 && sep == '-' && digit_run(t_, p_ + 5) == 2 && at(p_ + 7) == '-' && digit_run(t_, p_ + 8) == 2) {
    const uint64_t year = value_of(t_.substr(p_, 4)), month = value_of(t_.substr(p_ + 5, 2)),
                   day = value_of(t_.substr(p_ + 8, 2));
    const size_t end = p_ + 10;
    // A digit, a letter, or another separator followed by a digit right after the date rejects it.
    // Longer codes then reach read_digit_groups.
    if (month < 1 || month > 12 || day < 1 || day > 31 || digit_at(end) || letter_at(end) ||
        ((at(end) == '-' || at(end) == '/') && digit_at(end + 1)))
      return false;
    say(day == 1 ? "primeiro" : cardinal_words(day));
    say("de");
    say(month_name(int(month)));
    say("de");
    say(cardinal_words(year));
    p_ = end;
    return true;
  }
  if (d1 < 1 || d1 > 2 || (sep != '/' && sep != '-' && sep != '.')) return false;
  const size_t j = p_ + d1 + 1;
  const size_t d2 = digit_run(t_, j);
  const uint64_t first = value_of(t_.substr(p_, d1)), second = value_of(t_.substr(j, d2));
  auto ends_here = [&](size_t k) {
    return !digit_at(k) && !letter_at(k) && !((at(k) == '/' || at(k) == '-') && digit_at(k + 1));
  };
  // Matches month and year, as in "05/2024". This needs a slash, a four-digit second group, and a
  // first group from 1 to 12.
  if (sep == '/' && d2 == 4 && first >= 1 && first <= 12 && ends_here(j + 4)) {
    say(month_name(int(first)));
    say("de");
    say(cardinal_words(second));
    p_ = j + 4;
    return true;
  }
  if (d2 < 1 || d2 > 2 || first < 1 || first > 31 || second < 1 || second > 12) return false;
  const size_t k = j + d2;
  const size_t d3 = at(k) == sep ? digit_run(t_, k + 1) : 0;
  size_t end = 0;
  std::string year;
  // A year is kept when it has four digits with any separator, or two digits after a slash, as in
  // "01/02/24". A two-digit year is said as its plain number.
  if ((d3 == 4 || (d3 == 2 && sep == '/')) && ends_here(k + 1 + d3)) {
    year = t_.substr(k + 1, d3);
    end = k + 1 + d3;
  } else if (sep == '/' && (d1 == 2 || d2 == 2) && ends_here(k)) {
    end = k;
  } else {
    return false;
  }
  // A first day is said "primeiro", so "01/05" gives "primeiro de" followed by the month's name.
  say(first == 1 ? "primeiro" : cardinal_words(first));
  say("de");
  say(month_name(int(second)));
  if (!year.empty()) {
    say("de");
    say(cardinal_words(value_of(year)));
  }
  p_ = end;
  return true;
}

// A fraction that is no date: 1/2 "meio", 2/3 "dois terços", 3/4 "três
// quartos", any other "5 sobre 8".
bool TextReader::read_fraction() {
  const size_t d1 = digit_run(t_, p_);
  if (d1 < 1 || d1 > 3 || at(p_ + d1) != '/') return false;
  const size_t j = p_ + d1 + 1;
  const size_t d2 = digit_run(t_, j);
  const size_t end = j + d2;
  // Uses the same end test as the dates, so that "1/2/2024"-like runs are not split into a
  // fraction.
  if (d2 < 1 || d2 > 3 || digit_at(end) || letter_at(end) || ((at(end) == '/' || at(end) == '-') && digit_at(end + 1)))
    return false;
  const uint64_t top = value_of(t_.substr(p_, d1)), bottom = value_of(t_.substr(j, d2));
  // A zero denominator rejects the fraction, so "3/0" is left to read_digit_groups.
  if (bottom == 0) return false;
  if (top == 1 && bottom == 2) {
    say(gender_of_what_follows(end) == Gender::Feminine ? "meia" : "meio");
  } else if (top >= 1 && top < bottom && (bottom == 3 || bottom == 4)) {
    say(cardinal_words(top));
    say(std::string(bottom == 3 ? "terço"_cp : "quarto") + (top > 1 ? "s" : ""));
  } else {
    say(cardinal_words(top));
    say("sobre");
    say(cardinal_words(bottom));
  }
  p_ = end;
  return true;
}

// 14h30, 14h30min, 9h, 9hs, 21:00, 21:15:30.
bool TextReader::read_time() {
  const size_t n = digit_run(t_, p_);
  if (n > 2) return false;
  const uint64_t hours = value_of(t_.substr(p_, n));
  size_t k = p_ + n;
  uint64_t minutes = 0, seconds = 0;
  if (at(k) == 'h') {
    ++k;
    // After "h", exactly two minute digits are required. "9h5" stops here and is rejected by the
    // end test below.
    if (digit_run(t_, k) == 2) {
      minutes = value_of(t_.substr(k, 2));
      k += 2;
      if (t_.substr(k, 3) == "min" && !letter_at(k + 3)) k += 3;
    } else if (at(k) == 's' && !letter_at(k + 1)) {
      ++k;
    }
  } else if (at(k) == ':' && digit_run(t_, k + 1) == 2) {
    minutes = value_of(t_.substr(k + 1, 2));
    k += 3;
    if (at(k) == ':' && digit_run(t_, k + 1) == 2) {
      seconds = value_of(t_.substr(k + 1, 2));
      k += 3;
    }
    // A trailing "h" is also accepted after the colon form, as in "21:00h".
    if (at(k) == 'h' && !letter_at(k + 1)) ++k;
  } else {
    return false;
  }
  // Hours up to 24 are accepted, and a letter or digit glued to the end rejects the whole time.
  if (hours > 24 || minutes > 59 || seconds > 59 || letter_at(k) || digit_at(k)) return false;
  if (seconds == 0) {
    say(time_words(hours, minutes));
  } else {
    // With seconds, a comma pause follows the hours and minutes are said even when zero. For
    // example, "21:00:05" gives hours, "zero minutos", then "e cinco segundos".
    say(cardinal_words(hours, Gender::Feminine) + (hours < 2 ? " hora" : " horas") + ",");
    say(cardinal_words(minutes) + (minutes == 1 ? " minuto" : " minutos"));
    say("e " + cardinal_words(seconds) + (seconds == 1 ? " segundo" : " segundos"));
  }
  p_ = k;
  return true;
}

// Digit groups that are a code, not a quantity: 123.456.789-09 (each group
// read on its own), 12.345.678/0001-90, 192.168.0.1.
bool TextReader::read_digit_groups() {
  std::vector<std::string_view> groups;
  std::string separators;
  size_t i = p_;
  // Each run is followed by ".", "-" or "/" only when a digit comes after it. i ends just past the
  // last run.
  while (true) {
    const size_t n = digit_run(t_, i);
    groups.push_back(t_.substr(i, n));
    i += n;
    const char c = at(i);
    if ((c == '.' || c == '-' || c == '/') && digit_at(i + 1)) {
      separators += c;
      ++i;
    } else {
      break;
    }
  }
  if (separators.empty()) return false;
  // "2-3 dias", "1-0", "1939-1945": a range, each end read as a quantity.
  const bool short_ends = groups[0].size() <= 3 && groups[1].size() <= 3;
  const bool years = groups[0].size() == 4 && groups[1].size() == 4 && value_of(groups[0]) >= 1000 &&
                     value_of(groups[0]) <= 2100 && value_of(groups[1]) >= 1000 &&
                     value_of(groups[1]) <= 2100;
  // A range takes a single hyphen and no leading zero. Only the first end and "a" are said, and p_
  // stops just past the hyphen so the second end is read next as a quantity. Gender comes from the
  // word after the whole range.
  if (separators == "-" && (short_ends || years) && groups[0][0] != '0') {
    say(cardinal_words(value_of(groups[0]), gender_of_what_follows(i)));
    say("a");
    p_ += groups[0].size() + 1;
    return true;
  }
  const auto dots = std::count(separators.begin(), separators.end(), '.');
  const bool other = separators.find_first_of("-/") != std::string::npos;
  bool uneven = false;
  for (size_t g = 1; g < groups.size(); ++g) uneven |= groups[g].size() != 3 && separators[g - 1] == '.';
  // A code needs a dot mixed with "-" or "/", or two or more dots around a group that is not three
  // digits long. A plain "1.234.567" fails both tests and is read as a quantity with thousands.
  if (!(dots > 0 && other) && !(dots >= 2 && uneven)) return false;
  for (size_t g = 0; g < groups.size(); ++g) {
    say(group_words(groups[g]));
    if (g == separators.size()) break;
    const char s = separators[g];
    if (s == '-')
      say("traço"_cp);
    else if (s == '/')
      say("barra");
    else if (uneven)
      say("ponto");
    else
      out_ += ',';
  }
  p_ = i;
  return true;
}

// Digits glued to letters: "3x4", or a code such as "4G" or "2B".
bool TextReader::read_glued() {
  const size_t n = digit_run(t_, p_);
  const size_t k = p_ + n;
  if (!letter_at(k)) return false;
  size_t unit_length = 0;
  // "3x4" says the first number and "por", then leaves p_ on the second number.
  if (at(k) == 'x' && digit_at(k + 1)) {
    say(cardinal_words(value_of(t_.substr(p_, std::min<size_t>(n, 15)))));
    say("por");
    p_ = k + 1;
    return true;
  }
  // A unit right after the digits, such as "5kg", leaves the text to read_quantity.
  if (unit_at(t_.substr(k), unit_length)) return false;
  const char o = at(k);
  // Ordinals written as "1o.", "2a." or "3as." are left to plain_number.
  if ((o == 'o' || o == 'a') && (at(k + 1) == '.' || (at(k + 1) == 's' && at(k + 2) == '.'))) return false;
  size_t end = k;
  while (letter_at(end) || digit_at(end)) ++end;
  // Every digit and letter is said on its own, so "12B" gives "um", "dois", then the letter's
  // name.
  for (size_t i = p_; i < end; ++i)
    say(digit_at(i) ? cardinal_words(uint64_t(t_[i] - '0')) : letter_name(t_[i]));
  p_ = end;
  return true;
}

Gender TextReader::gender_of_what_follows(size_t i) const {
  size_t end = 0;
  const std::string word = text::lower_1252(next_word(i, &end));
  if (word.empty()) return Gender::Masculine;
  // "mil" is skipped so the count agrees with the noun after it. For example, "2 mil" is followed
  // by that noun's gender.
  if (word == "mil") return gender_of_what_follows(end);
  if (scale_of(word) || is_function_word(word)) return Gender::Masculine;
  return is_feminine_noun(word) ? Gender::Feminine : Gender::Masculine;
}

// Reads from p_ and leaves p_ after what it used. It returns the words and reports through ordinal
// and value whether the number was an ordinal and what its value was.
std::string TextReader::plain_number(Gender gender, bool* ordinal, uint64_t* value) {
  *ordinal = false;
  *value = 0;
  // A run holding a hyphen is read digit by digit, as telephone numbers are.
  size_t end = p_;
  bool has_hyphen = false;
  // A hyphen joins the run only when a digit follows it, so "2-" stays a plain number.
  while (end < t_.size() && (is_digit(t_[end]) || (t_[end] == '-' && digit_at(end + 1))))
    has_hyphen |= t_[end++] == '-';
  if (has_hyphen) {
    std::string out;
    for (; p_ < end; ++p_) {
      // The groups of a telephone number are told apart by a pause.
      if (t_[p_] == '-') {
        out += ',';
        continue;
      }
      if (!out.empty()) out += ' ';
      out += cardinal_words(uint64_t(t_[p_] - '0'));
    }
    *value = 2;  // said as a code: no agreement, plural units
    return out;
  }
  std::string zeros;
  while (at(p_) == '0' && digit_at(p_ + 1)) zeros += "zero ", ++p_;
  uint64_t v = 0;
  int digits = 0;
  // At most 15 digits are folded in. Any digits beyond that stay in the text for the next read.
  while (p_ < t_.size() && digits < 15) {
    if (is_digit(t_[p_])) {
      v = v * 10 + uint64_t(t_[p_] - '0');
      ++digits;
      ++p_;
    } else if (t_[p_] == '.' && digit_run(t_, p_ + 1) == 3) {
      ++p_;  // thousands separator
    } else {
      break;
    }
  }
  *value = v;
  const uint8_t mark = text::byte_of(at(p_));
  const bool temperature = (at(p_ + 1) == 'C' || at(p_ + 1) == 'F') && !letter_at(p_ + 2);
  // Either mark followed by C or F is taken as temperature, not as an ordinal, and is left for the
  // unit reader.
  if ((mark == 0xBA || mark == 0xAA) && !temperature) {
    *ordinal = true;
    ++p_;
    return ordinal_words(v, mark == 0xBA ? Gender::Masculine : Gender::Feminine);
  }
  const char c = at(p_), next = at(p_ + 1);
  if ((c == 'o' || c == 'a') && next == '.') {
    *ordinal = true;
    p_ += 2;
    return ordinal_words(v, c == 'o' ? Gender::Masculine : Gender::Feminine);
  }
  // The plural ordinal adds "s" to the words, as in "1os.".
  if ((c == 'o' || c == 'a') && next == 's' && at(p_ + 2) == '.') {
    *ordinal = true;
    p_ += 3;
    return ordinal_words(v, c == 'o' ? Gender::Masculine : Gender::Feminine) + "s";
  }
  return zeros + cardinal_words(v, gender);
}

// "39,90 reais": an amount written before the currency's name.
bool TextReader::read_named_amount() {
  size_t i = p_;
  while (digit_at(i) || (at(i) == '.' && digit_run(t_, i + 1) == 3)) ++i;
  // Exactly two digits after the comma are required, followed by a currency name, as in "39,90
  // reais".
  if (at(i) != ',' || digit_run(t_, i + 1) != 2) return false;
  size_t end = 0;
  const std::string name = text::lower_1252(next_word(i + 3, &end));
  for (const Currency& c : kCurrencies) {
    if (name != c.one && name != c.many) continue;
    std::string whole;
    // Only the digits are kept, so the thousands dots are dropped from the whole part.
    for (size_t k = p_; k < i; ++k)
      if (digit_at(k)) whole += t_[k];
    const uint64_t units = value_of(whole.substr(0, 15)), cents = value_of(t_.substr(i + 1, 2));
    if (units > 0 || cents == 0) {
      say(cardinal_words(units, c.gender));
      say(units == 1 ? c.one : c.many);
    }
    if (cents > 0) {
      if (units > 0) say("e");
      say(cardinal_words(cents));
      say(cents == 1 ? "centavo" : "centavos");
    }
    p_ = end;
    return true;
  }
  return false;
}

void TextReader::read_quantity() {
  if (read_named_amount()) return;
  const size_t start = p_;
  bool ordinal = false;
  uint64_t value = 0;
  // The number is read masculine first. It is read again from start if the noun after it turns out
  // to be feminine.
  std::string words = plain_number(Gender::Masculine, &ordinal, &value);
  if (ordinal) {
    say(words);
    return;
  }
  bool decimal = false;
  std::string fraction;
  // Each comma or dot followed by digits adds a decimal part. "1.500" never gets here, because
  // plain_number already took it as thousands.
  while ((at(p_) == ',' || at(p_) == '.') && digit_at(p_ + 1)) {
    fraction += at(p_) == ',' ? " vírgula "_cp : " ponto ";
    ++p_;
    bool o = false;
    uint64_t v = 0;
    fraction += plain_number(Gender::Masculine, &o, &v);
    decimal = true;
  }
  const size_t after_decimals = p_;
  // What follows: a percent sign, a unit or a noun to agree with.
  size_t u = p_;
  const bool blank = at(u) == ' ';
  if (blank) ++u;
  size_t unit_length = 0;
  const Unit* unit = unit_at(t_.substr(u), unit_length);
  // A blank-separated "x" is a score when another blank and a digit follow it, as in "2 x 1".
  // Otherwise it is not read as "vezes".
  if (unit && blank && std::string_view(unit->plural) == "vezes") {
    // "2 x 1" is a score.
    if (at(u + 1) == ' ' && digit_at(u + 2)) {
      say(words);
      say("a");
      p_ = u + 1;
      return;
    }
    unit = nullptr;
  }
  const std::string before = text::lower_1252(previous_word(start));
  Gender gender = Gender::Masculine;
  if (unit) {
    gender = unit->gender;
  } else if (at(u) != '%' && !decimal) {
    // When the value is 1 and a label word comes before it, as in "página 1", the number stays
    // "um" whatever noun follows.
    const bool label = value == 1 && labels_with_number(before);
    // "1 de maio" is the first of May.
    size_t de_end = 0;
    // For "1 de maio", only "primeiro" is said. p_ stays after the digit, so "de maio" is read
    // next as words.
    if (value == 1 && next_word(u, &de_end) == "de" && month_number(next_word(de_end)) != 0) {
      say("primeiro");
      return;
    }
    if (!label) gender = gender_of_what_follows(u);
  }
  if (gender == Gender::Feminine) {
    // The number is read again from start in the feminine. p_ is then restored because the
    // decimals are already in fraction.
    p_ = start;
    words = plain_number(gender, &ordinal, &value);
  }
  p_ = after_decimals;
  say(words + fraction);
  // The percent sign may follow a blank, so "50 %" and "50%" are both read "por cento".
  if (at(u) == '%') {
    say("por cento");
    p_ = u + 1;
  } else if (unit) {
    // Only an exact 1 without decimals takes the singular unit, so "1,5 kg" is read in the plural.
    say(value == 1 && !decimal ? unit->singular : unit->plural);
    p_ = u + unit_length;
  }
}

}  // namespace cantoria::brisa
