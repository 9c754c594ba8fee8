#include "brisa/normaliser.h"

#include <array>
#include <fstream>
#include <sstream>

#include "text/cp1252.h"
#include "text/number_words.h"
#include "text/literal.h"

namespace cantoria::brisa {

using text::byte_of;
using text::is_consonant_letter;
using text::is_digit;
using text::is_text_letter;
using text::trim_blanks;
using text::upper_1252;

namespace {

constexpr std::array<const char*, 10> kOrdinalUnits = {"",        "primeiro", "segundo", "terceiro", "quarto",
                                                       "quinto",  "sexto",    "sétimo"_cp,  "oitavo",   "nono"};
constexpr std::array<const char*, 10> kOrdinalTens = {"",           "décimo"_cp,         "vigésimo"_cp,
                                                      "trigésimo"_cp,  "quadragésimo"_cp,   "quinquagésimo"_cp,
                                                      "sexagésimo"_cp, "septuagésimo"_cp,   "octagésimo"_cp,
                                                      "nonagésimo"_cp};
constexpr std::array<const char*, 10> kOrdinalHundreds = {
    "", "centésimo"_cp, "ducentésimo"_cp, "tricentésimo"_cp, "quadrigentésimo"_cp, "quingentésimo"_cp,
    "seiscentésimo"_cp, "septigentésimo"_cp, "octigentésimo"_cp, "nongentésimo"_cp};

// Names of the codes 32-126 and 161-223; the lower-case accented letters
// borrow the name of their capital.
constexpr std::array<const char*, 95> kAsciiNames = {
    "espaço"_cp, "exclamação"_cp, "aspas", "sustenido", "cifrão"_cp, "porcento", "é comercial"_cp,
    "apóstrofo"_cp, "abre parênteses"_cp, "fecha parênteses"_cp, "asterisco", "mais", "vírgula"_cp,
    "traço"_cp, "ponto", "barra", "zéro"_cp, "um", "dois", "três"_cp, "quatro", "cinco", "seis", "séte"_cp,
    "oito", "nóve"_cp, "dois pontos", "ponto e vírgula"_cp, "menor que", "igual", "maior que",
    "interrogação"_cp, "arrôba"_cp, "a", "bê"_cp, " sê"_cp, " dê"_cp, "é"_cp, "éfe"_cp, "jê"_cp, "agá"_cp,
    "i", "jóta"_cp, "cá"_cp, "éle"_cp, "ême"_cp, "êne"_cp, "ó"_cp, "pê"_cp, "quê"_cp, "érre"_cp, "ésse"_cp,
    "tê"_cp, "u", "vê"_cp, "dábliu"_cp, "xis", "ípsilon"_cp, "zê"_cp, "abre colchete", "raiz",
    "fecha colchete", "circunflexo", "sublinhado", "crase", "a", "bê"_cp, " sê"_cp, " dê"_cp, "é"_cp,
    "éfe"_cp, "jê"_cp, "agá"_cp, "i", "jota", "cá"_cp, "éle"_cp, "ême"_cp, "ene", "ó"_cp, "pê"_cp, "quê"_cp,
    "érre"_cp, "ésse"_cp, "tê"_cp, "u", "vê"_cp, "dábliu"_cp, "xis", "ípsilon"_cp, "zê"_cp, "abre chave",
    "barra vertical", "fecha chave", "til"};
constexpr std::array<const char*, 60> kHighNames = {
    "exclamação reversa"_cp, "centavos de dólar"_cp, "libras", "símbolo de moeda"_cp, "iene",
    "barra interrompida", "parágrafo"_cp, "trema", "copyright", "ordinal feminino", "Aspas esquerdas",
    "negação"_cp, "hífen"_cp, "Marca registrada", "mácron"_cp, "grau", "mais ou menos", "elevado ao quadrado",
    "elevado ao cubo", "acento agudo", "mi", "pi", "ponto no meio", "cedilha", "expoente um",
    "ordinal masculino", "aspas direitas", "um quarto", "um meio", "três quartos"_cp,
    "interrogação reversa"_cp, "A grave", "A agudo", "A circunflexo", "A com til", "A com trema", "A bola",
    "A É"_cp, "Cê cedilha"_cp, "É grave"_cp, "É agudo"_cp, "É circunflexo"_cp, "É com trema"_cp, "I grave",
    "I agudo", "I circunflexo", "I com trema", "Dê cortado"_cp, "N com til", "Ó grave"_cp, "Ó agudo"_cp,
    "Ó circunflexo"_cp, "Ó com til"_cp, "Ó tremado"_cp, "vezes", "Ó cortado"_cp, "U grave", "U agudo",
    "U circunflexo", "U com trema"};
// clang-format on
static_assert(kAsciiNames.size() == 127 - 32);
static_assert(kHighNames.size() == 221 - 161);

bool is_copied_punctuation(char c) {
  switch (c) {
    case ' ': case '!': case '(': case ')': case ',': case '.': case ':': case ';': case '?':
      return true;
    default:
      return false;
  }
}

std::string feminine(std::string word) {
  if (!word.empty()) word.back() = 'a';
  return word;
}

char at(std::string_view t, size_t i) { return i < t.size() ? t[i] : '\0'; }

// Reads a number at p (a digit) and returns its words; p moves past it.
std::string read_number_words(std::string_view t, size_t& p) {
  // A run holding a hyphen is read digit by digit, as telephone numbers are.
  size_t end = p;
  bool has_hyphen = false;
  while (end < t.size() && (is_digit(t[end]) || t[end] == '-')) has_hyphen |= t[end++] == '-';
  if (has_hyphen) {
    std::string out;
    for (; p < end; ++p) {
      if (t[p] == '-') {
        out += " traço"_cp;
      } else {
        out += ' ';
        out += text::digit_word(t[p] - '0', text::NumberSpelling::Written);
      }
    }
    return out;
  }
  std::string zeros;
  while (at(t, p) == '0' && p + 1 < t.size() && is_digit(t[p + 1])) {
    zeros += "zero ";
    ++p;
  }
  uint64_t value = 0;
  int digits = 0;
  while (p < t.size() && digits < 15) {
    if (is_digit(t[p])) {
      value = value * 10 + static_cast<uint64_t>(t[p] - '0');
      ++digits;
      ++p;
    } else if (t[p] == '.' && is_digit(at(t, p + 1)) && is_digit(at(t, p + 2)) && is_digit(at(t, p + 3)) &&
               !is_digit(at(t, p + 4))) {
      ++p;  // thousands separator
    } else {
      break;
    }
  }
  const char c = at(t, p);
  const uint8_t code = byte_of(c);
  if (p >= t.size() || c == ' ') return zeros + cardinal_words(value);
  if (code == 186) return ++p, ordinal_words(value, Gender::Masculine);
  if (code == 170) return ++p, ordinal_words(value, Gender::Feminine);
  const char next = at(t, p + 1);
  if ((c == 'o' || c == 'a') && next == '.') {
    p += 2;
    return ordinal_words(value, c == 'o' ? Gender::Masculine : Gender::Feminine);
  }
  if ((c == 'o' || c == 'a') && next == 's' && at(t, p + 2) == '.') {
    p += 3;
    return ordinal_words(value, c == 'o' ? Gender::Masculine : Gender::Feminine) + "s";
  }
  return zeros + cardinal_words(value);
}

// Reads a word (letters, with hyphens between them) at p. A word of
// consonants only is spelled, unless it is an abbreviation written with its
// full stop.
std::string read_word(const Abbreviations& table, std::string_view t, size_t& p) {
  const size_t start = p;
  bool all_consonants = true;
  while (p < t.size() && is_text_letter(t[p])) {
    all_consonants &= is_consonant_letter(t[p]);
    ++p;
    if (at(t, p) == '-') ++p;
  }
  std::string_view word = t.substr(start, p - start);
  if (!all_consonants) return std::string(word);
  if (at(t, p) == '.' && !find_abbreviation(table, word).empty()) return std::string(word);
  std::string spelled;
  for (char c : word) spelled += symbol_name(byte_of(c));
  return spelled;
}

}  // namespace

void parse_abbreviations(Abbreviations& table, std::string_view text) {
  table.entries.clear();
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = trim_blanks(line);
    if (l.empty() || l.front() == ';') continue;
    if (table.entries.size() >= Abbreviations::kCapacity) break;
    Abbreviation entry;
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos) {
      entry.expansion = std::string(l.substr(0, 999));
    } else {
      entry.key = upper_1252(trim_blanks(l.substr(0, eq)));
      entry.expansion = std::string(trim_blanks(l.substr(eq + 1)).substr(0, 999));
    }
    table.entries.push_back(std::move(entry));
  }
}

bool load_abbreviations(Abbreviations& table, const std::string& path) {
  table.entries.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream buffer;
  buffer << file.rdbuf();
  parse_abbreviations(table, buffer.str());
  return true;
}

std::string find_abbreviation(const Abbreviations& table, std::string_view word) {
  const std::string key = upper_1252(word);
  for (const Abbreviation& entry : table.entries)
    if (entry.key == key) return entry.expansion;
  return "";
}

std::string cardinal_words(uint64_t value) {
  return text::cardinal_words(value, text::NumberSpelling::Written);
}

std::string ordinal_words(uint64_t value, Gender gender) {
  if (value >= 2000) return cardinal_words(value);
  if (value == 0) return "zero";
  const int u = static_cast<int>(value % 10), d = static_cast<int>(value / 10 % 10),
            h = static_cast<int>(value / 100 % 10), th = static_cast<int>(value / 1000 % 10);
  auto word = [gender](const char* w) { return gender == Gender::Feminine ? feminine(w) : std::string(w); };
  std::string out;
  if (u != 0) out = word(kOrdinalUnits[u]) + " " + out;
  if (d != 0) out = word(kOrdinalTens[d]) + " " + out;
  if (h != 0) out = word(kOrdinalHundreds[h]) + " " + out;
  if (th != 0) out = word("milésimo"_cp) + " " + out;
  return std::string(trim_blanks(out));
}

std::string symbol_name(uint8_t code) {
  if (code >= 225 && code <= 252) code = static_cast<uint8_t>(code - 32);
  if (code == 224) code = 192;
  if (code >= 32 && code <= 126) return kAsciiNames[code - 32];
  if (code >= 161 && code <= 220) return kHighNames[code - 161];
  return "";
}

std::string normalise_text(const Abbreviations& table, std::string_view input) {
  std::string single;
  if (input.size() == 1) {
    single = symbol_name(byte_of(input[0]));
    input = single;
  }
  const std::string_view t = input;
  std::string out;
  out.reserve(t.size() * 2);
  size_t p = 0;
  while (p < t.size()) {
    const char c = t[p];
    const size_t left = p == 0 ? 0 : p - 1;
    if (at(t, left) == ' ' && at(t, left + 1) == '-' && at(t, left + 2) == ' ') {
      out += ',';
      ++p;
    } else if (c == '-' && is_digit(at(t, p + 1))) {
      out += "menos ";
      ++p;
    } else if (is_digit(c)) {
      out += read_number_words(t, p);
      out += ' ';
      while ((at(t, p) == ',' || at(t, p) == '.') && is_digit(at(t, p + 1))) {
        out += t[p] == ',' ? "vírgula "_cp : "ponto ";
        ++p;
        out += read_number_words(t, p);
        out += ' ';
      }
    } else if (is_text_letter(c)) {
      const std::string word = read_word(table, t, p);
      if (at(t, p) == '.' && at(t, p + 1) == ' ') {
        const std::string expansion = find_abbreviation(table, word);
        if (!expansion.empty()) {
          out += expansion;
          ++p;
          continue;
        }
      }
      out += word;
    } else if (c == '.' && at(t, p + 1) == '.' && at(t, p + 2) == '.') {
      out += "... ";
      p += 3;
    } else if (c == '.' && p + 1 < t.size() && t[p + 1] != ' ') {
      out += " ponto ";
      ++p;
    } else if (is_copied_punctuation(c)) {
      out += c;
      ++p;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      ++p;
    } else {
      out += ' ';
      out += symbol_name(byte_of(c));
      out += ' ';
      ++p;
    }
  }
  return out;
}

}  // namespace cantoria::brisa
