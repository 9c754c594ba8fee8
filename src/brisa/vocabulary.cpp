#include "brisa/vocabulary.h"

#include <algorithm>
#include <array>

#include "text/cp1252.h"
#include "text/literal.h"

namespace cantoria::brisa {
namespace {

using text::lower_1252;

// Written with the accent that gives the letter its open or closed vowel.
constexpr std::array<const char*, 26> kLetterNames = {
    "a",       "bê"_cp, "cê"_cp,  "dê"_cp,  "é"_cp,      "éfe"_cp, "gê"_cp,      "agá"_cp, "i",
    "jota",    "cá"_cp, "éle"_cp, "ême"_cp, "êne"_cp,    "ó"_cp,   "pê"_cp,      "quê"_cp, "érre"_cp,
    "ésse"_cp, "tê"_cp, "u",      "vê"_cp,  "dábliu"_cp, "xis",    "ípsilon"_cp, "zê"_cp};

constexpr std::array<const char*, 12> kMonths = {"janeiro",  "fevereiro", "março"_cp, "abril",
                                                 "maio",     "junho",     "julho",    "agosto",
                                                 "setembro", "outubro",   "novembro", "dezembro"};

struct WrittenUnit {
  std::string_view written;
  Unit unit;
};
// Longer spellings first, so "km/h" wins over "km" and "kg" over "k".
constexpr WrittenUnit kUnits[] = {
    {"km/h", {"quilômetro por hora"_cp, "quilômetros por hora"_cp, Gender::Masculine}},
    {"km²"_cpv, {"quilômetro quadrado"_cp, "quilômetros quadrados"_cp, Gender::Masculine}},
    {"m²"_cpv, {"metro quadrado", "metros quadrados", Gender::Masculine}},
    {"m³"_cpv, {"metro cúbico"_cp, "metros cúbicos"_cp, Gender::Masculine}},
    {"°C"_cpv, {"grau Celsius", "graus Celsius", Gender::Masculine}},
    {"ºC"_cpv, {"grau Celsius", "graus Celsius", Gender::Masculine}},
    {"°F"_cpv, {"grau Fahrenheit", "graus Fahrenheit", Gender::Masculine}},
    {"°"_cpv, {"grau", "graus", Gender::Masculine}},
    {"kcal", {"quilocaloria", "quilocalorias", Gender::Feminine}},
    {"kWh", {"quilowatt-hora", "quilowatts-hora", Gender::Masculine}},
    {"Mbps", {"megabit por segundo", "megabits por segundo", Gender::Masculine}},
    {"GHz", {"giga-hertz", "giga-hertz", Gender::Masculine}},
    {"MHz", {"mega-hertz", "mega-hertz", Gender::Masculine}},
    {"Hz", {"hertz", "hertz", Gender::Masculine}},
    {"kW", {"quilowatt", "quilowatts", Gender::Masculine}},
    {"kg", {"quilo", "quilos", Gender::Masculine}},
    {"km", {"quilômetro"_cp, "quilômetros"_cp, Gender::Masculine}},
    {"cm", {"centímetro"_cp, "centímetros"_cp, Gender::Masculine}},
    {"mm", {"milímetro"_cp, "milímetros"_cp, Gender::Masculine}},
    {"mg", {"miligrama", "miligramas", Gender::Masculine}},
    {"ml", {"mililitro", "mililitros", Gender::Masculine}},
    {"mL", {"mililitro", "mililitros", Gender::Masculine}},
    {"ms", {"milissegundo", "milissegundos", Gender::Masculine}},
    {"min", {"minuto", "minutos", Gender::Masculine}},
    {"seg", {"segundo", "segundos", Gender::Masculine}},
    {"GB", {"gigabyte", "gigabytes", Gender::Masculine}},
    {"MB", {"megabyte", "megabytes", Gender::Masculine}},
    {"KB", {"quilobyte", "quilobytes", Gender::Masculine}},
    {"kB", {"quilobyte", "quilobytes", Gender::Masculine}},
    {"TB", {"terabyte", "terabytes", Gender::Masculine}},
    {"ha", {"hectare", "hectares", Gender::Masculine}},
    {"g", {"grama", "gramas", Gender::Masculine}},
    {"m", {"metro", "metros", Gender::Masculine}},
    {"l", {"litro", "litros", Gender::Masculine}},
    {"L", {"litro", "litros", Gender::Masculine}},
    {"h", {"hora", "horas", Gender::Feminine}},
    {"s", {"segundo", "segundos", Gender::Masculine}},
    {"t", {"tonelada", "toneladas", Gender::Feminine}},
    {"W", {"watt", "watts", Gender::Masculine}},
    {"V", {"volt", "volts", Gender::Masculine}},
    {"x", {"vez", "vezes", Gender::Feminine}},
};

// Nouns whose gender their ending does not tell: feminine nouns that do not
// end in -a, -ção, -dade..., and masculine nouns that do end in -a.
constexpr std::string_view kFeminine[] = {
    "vez",         "voz",         "luz",        "paz",          "cruz",        "noz",
    "raiz",        "atriz",       "matriz",     "cor",          "dor",         "flor",
    "mulher",      "colher",      "mão"_cpv,    "pele",         "rede",        "sede",
    "lei",         "fé"_cpv,      "árvore"_cpv, "chave",        "classe",      "frase",
    "fase",        "base",        "nave",       "neve",         "ponte",       "fonte",
    "morte",       "sorte",       "torre",      "fome",         "febre",       "greve",
    "noite",       "tarde",       "parte",      "gente",        "arte",        "mente",
    "carne",       "tosse",       "nuvem",      "ordem",        "margem",      "hélice"_cpv,
    "questão"_cpv, "razão"_cpv,   "região"_cpv, "religião"_cpv, "opinião"_cpv, "legião"_cpv,
    "união"_cpv,   "reunião"_cpv, "mãe"_cpv,    "ave",          "lente",       "libra",
    "rã"_cpv,      "maçã"_cpv,    "irmã"_cpv,   "lã"_cpv,       "manhã"_cpv,   "catástrofe"_cpv,
    "estante",     "vertente",    "corrente",   "enchente",     "semente",     "dezena",
    "centena"};
constexpr std::string_view kMasculine[] = {
    "dia",         "mapa",    "planeta",   "cometa",     "clima",       "sofá"_cpv, "papa",     "guarda",
    "cara",        "atleta",  "poeta",     "pirata",     "fantasma",    "gorila",   "problema", "sistema",
    "tema",        "esquema", "poema",     "lema",       "dilema",      "teorema",  "emblema",  "cinema",
    "programa",    "idioma",  "diploma",   "drama",      "aroma",       "sintoma",  "pijama",   "trauma",
    "carisma",     "dogma",   "enigma",    "paradigma",  "prisma",      "diagrama", "panorama", "telegrama",
    "quilograma",  "grama",   "miligrama", "telefonema", "guaraná"_cpv, "chá"_cpv,  "xará"_cpv, "iogurte",
    "ecossistema", "morango", "colega",    "motorista"};

// Endings that make a noun feminine, in the singular and the plural.
constexpr std::string_view kFeminineEndings[] = {
    "a",     "as",  "ção"_cpv, "ções"_cpv, "são"_cpv, "sões"_cpv, "dade", "dades",    "tude",
    "tudes", "gem", "gens",    "ie",       "ies",     "ise",      "ises", "idão"_cpv, "idões"_cpv};

bool ends_with(std::string_view w, std::string_view end) {
  return w.size() >= end.size() && w.substr(w.size() - end.size()) == end;
}

// The word and the singulars it may be the plural of.
bool listed(std::string_view w, const std::string_view* begin, const std::string_view* end) {
  auto in = [&](std::string_view x) { return std::find(begin, end, x) != end; };
  if (in(w)) return true;
  if (ends_with(w, "s") && in(w.substr(0, w.size() - 1))) return true;
  if (ends_with(w, "es") && in(w.substr(0, w.size() - 2))) return true;
  if (ends_with(w, "ns") && in(std::string(w.substr(0, w.size() - 2)) + "m")) return true;
  if ((ends_with(w, "ões"_cpv) || ends_with(w, "ães"_cpv)) &&
      in(std::string(w.substr(0, w.size() - 3)) + "ão"_cp))
    return true;
  return false;
}

// Acronyms said as words, though their letters alone would not tell.
constexpr std::string_view kAcronymWords[] = {
    "ONU",    "POA",    "UOL",     "TAM",     "SUS",    "UPA",    "USP",   "PUC",   "CEP",
    "PIB",    "ONG",    "ONGS",    "MEC",     "UNE",    "ECA",    "PIX",   "PIS",   "AIDS",
    "SESC",   "MASP",   "UNICAMP", "UNIFESP", "OK",     "LED",    "FIES",  "SAMU",  "ENEM",
    "NASA",   "FIFA",   "OTAN",    "UNESCO",  "UNICEF", "SESI",   "SENAI", "SENAC", "SEBRAE",
    "DETRAN", "PROCON", "IBAMA",   "FUNAI",   "ANVISA", "ANATEL", "COVID"};

// Short everyday words that a text written all in capitals is full of.
constexpr std::string_view kShortWords[] = {
    "DE",   "DA",  "DO",  "DAS", "DOS", "EM",  "NO",  "NA",   "NOS",  "NAS",  "UM",   "UMA",  "AO",   "AOS",
    "OU",   "SE",  "OS",  "AS",  "ME",  "TE",  "LHE", "QUE",  "POR",  "COM",  "SEM",  "SUA",  "SEU",  "ELE",
    "ELA",  "MAS", "NEM", "VAI", "VOU", "SOU", "TEM", "HOJE", "AQUI", "ESTE", "ESSA", "ESSE", "ESTA", "PRA",
    "PARA", "MEU", "TUA", "TEU", "BEM", "MAL", "FIM", "LER",  "VER",  "DAR",  "SER",  "IR",   "EU",   "NOS"};

bool is_vowel(char c) {
  switch (text::byte_of(text::to_upper_1252(c))) {
    case 'A':
    case 'E':
    case 'I':
    case 'O':
    case 'U':
    case 'Y':
      return true;
    default:
      return text::is_rule_vowel(c);
  }
}

bool is_onset(std::string_view c) {
  if (c.size() <= 1) return true;
  if (c.size() != 2) return false;
  static constexpr std::string_view kPairs[] = {"CH", "LH", "NH", "QU", "GU"};
  for (std::string_view p : kPairs)
    if (c == p) return true;
  return std::string_view("BCDFGKPTV").find(c[0]) != std::string_view::npos && (c[1] == 'L' || c[1] == 'R');
}

bool is_coda(char c) {
  return std::string_view("LMNRSXZ").find(c) != std::string_view::npos;
}

// Whether the letters can be said as one Portuguese-like word: every run of
// consonants splits into an ending the syllable before may have (L M N R S
// X Z) and a beginning the next may have (one consonant, or a consonant and
// L or R, CH LH NH). One or two last consonants of any kind are said with
// a light vowel after them, as Brazilians do ("Unicef", "Farc", "Brics").
bool pronounceable(std::string_view w) {
  size_t i = 0;
  bool has_vowel = false;
  while (i < w.size()) {
    const size_t start = i;
    while (i < w.size() && !is_vowel(w[i])) ++i;
    const std::string_view run = w.substr(start, i - start);
    if (i < w.size()) has_vowel = true;
    if (start == 0) {
      if (!is_onset(run)) return false;
    } else if (i == w.size()) {
      if (run.size() > 2) return false;
    } else if (!is_onset(run) && !(run.size() >= 2 && is_coda(run[0]) && is_onset(run.substr(1)))) {
      return false;
    }
    while (i < w.size() && is_vowel(w[i])) ++i;
  }
  return has_vowel;
}

}  // namespace

std::string letter_name(char letter) {
  const char c = text::to_upper_1252(letter);
  if (c >= 'A' && c <= 'Z') return kLetterNames[size_t(c - 'A')];
  if (c == "Ç"_cpv[0]) return "cê cedilha"_cp;
  if (c == "Ñ"_cpv[0]) return "êne"_cp;
  // An accented vowel is named by its plain letter: "É" is "é".
  switch (text::byte_of(c)) {
    case 0xC0:
    case 0xC1:
    case 0xC2:
    case 0xC3:
      return "a";
    case 0xC9:
    case 0xCA:
      return "é"_cp;
    case 0xCC:
    case 0xCD:
      return "i";
    case 0xD3:
    case 0xD4:
    case 0xD5:
      return "ó"_cp;
    case 0xD9:
    case 0xDA:
    case 0xDC:
      return "u";
    default:
      return "";
  }
}

std::string_view month_name(int month) {
  return month >= 1 && month <= 12 ? kMonths[size_t(month - 1)] : "";
}

int month_number(std::string_view word) {
  const std::string w = lower_1252(word);
  for (size_t i = 0; i < kMonths.size(); ++i)
    if (w == kMonths[i]) return int(i) + 1;
  return w == "marco" ? 3 : 0;
}

const Unit* unit_at(std::string_view t, size_t& length) {
  for (const WrittenUnit& u : kUnits) {
    if (t.substr(0, u.written.size()) != u.written) continue;
    // A unit is a word of its own: "m" is no unit in "meses".
    const char after = u.written.size() < t.size() ? t[u.written.size()] : ' ';
    if (text::is_text_letter(after) || text::is_digit(after)) continue;
    length = u.written.size();
    return &u.unit;
  }
  return nullptr;
}

bool is_feminine_noun(std::string_view word) {
  const std::string w = lower_1252(word);
  if (w.size() < 2) return false;
  if (listed(w, std::begin(kMasculine), std::end(kMasculine))) return false;
  if (listed(w, std::begin(kFeminine), std::end(kFeminine))) return true;
  // Greek nouns in -ema/-oma and every noun in -ista are masculine by default.
  for (std::string_view m : {"ema", "emas", "oma", "omas", "ista", "istas"})
    if (ends_with(w, m)) return false;
  for (std::string_view e : kFeminineEndings)
    if (ends_with(w, e)) return true;
  return false;
}

bool acronym_is_word(std::string_view upper, bool shouted) {
  // Capitals joined by hyphens (GUARDA-CHUVA, SEGUNDA-FEIRA, BEM-TE-VI)
  // are a word when every part can be said as one.
  if (upper.find('-') != std::string_view::npos) {
    while (!upper.empty()) {
      const size_t hyphen = upper.find('-');
      const std::string_view part = upper.substr(0, hyphen);
      if (!pronounceable(part) && !acronym_is_word(part, shouted)) return false;
      upper.remove_prefix(hyphen == std::string_view::npos ? upper.size() : hyphen + 1);
    }
    return true;
  }
  if (std::find(std::begin(kAcronymWords), std::end(kAcronymWords), upper) != std::end(kAcronymWords))
    return true;
  if (shouted && std::find(std::begin(kShortWords), std::end(kShortWords), upper) != std::end(kShortWords))
    return true;
  // Accents belong to words, not to acronyms.
  for (char c : upper)
    if (text::is_common_accented_letter(c)) return true;
  if (upper.size() <= 3) return false;
  return pronounceable(upper);
}

std::string acronym_as_word(std::string_view upper, bool shouted) {
  std::string word(upper);
  // In a text all in capitals, words that are no known acronym are words.
  if (shouted && std::find(std::begin(kAcronymWords), std::end(kAcronymWords), upper) == std::end(kAcronymWords))
    return word;
  // Vowel, consonant, vowel: the stress stays on the first syllable, with
  // the open vowel of the letter's name (ONU, ECA), where the spelling
  // rules would put it on a final u or i.
  if (word.size() == 3 && is_vowel(word[0]) && !is_vowel(word[1]) && is_vowel(word[2])) {
    static constexpr std::string_view kPlain = "AEIOU";
    const std::string_view accented = "ÁÉÍÓÚ"_cpv;
    // Only a plain vowel takes the accent: one that already has its own
    // (or a letter the rules count as a vowel, as Y) is left as it is.
    if (const size_t at = kPlain.find(word[0]); at != std::string_view::npos) word[0] = accented[at];
  }
  return word;
}

}  // namespace cantoria::brisa
