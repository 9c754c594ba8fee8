/*
 * Turns a Windows-1252 text into Portuguese words for speech, after loading an abbreviation table
 * whose lines read "key=expansion", with a "~" before informal keys. TextReader walks the text
 * with one cursor, p_: read() picks a branch from the character under it (dash, money sign, digit,
 * letter, quote, punctuation or other sign) and each branch adds words to out_ through say() and
 * moves p_ past what it used. read_word tries its readings in a fixed order, and the first that
 * matches wins. Whether the whole text has any lower-case letter is decided once, in the
 * constructor, and changes how capitals are read. normalise_text names a lone character rather
 * than reading it.
 */
#include "brisa/normaliser.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <sstream>

#include "brisa/text_reader.h"
#include "brisa/vocabulary.h"
#include "text/cp1252.h"
#include "text/literal.h"

namespace cantoria::brisa {

using text::byte_of;
using text::is_consonant_letter;
using text::is_digit;
using text::is_text_letter;
using text::trim_blanks;
using text::upper_1252;

namespace {

// Names of the codes 32-126 and 161-223; the lower-case accented letters
// borrow the name of their capital.
constexpr std::array<const char*, 95> kAsciiNames = {"espaço"_cp,
                                                     "exclamação"_cp,
                                                     "aspas",
                                                     "cerquilha",
                                                     "cifrão"_cp,
                                                     "porcento",
                                                     "é comercial"_cp,
                                                     "apóstrofo"_cp,
                                                     "abre parênteses"_cp,
                                                     "fecha parênteses"_cp,
                                                     "asterisco",
                                                     "mais",
                                                     "vírgula"_cp,
                                                     "traço"_cp,
                                                     "ponto",
                                                     "barra",
                                                     "zéro"_cp,
                                                     "um",
                                                     "dois",
                                                     "três"_cp,
                                                     "quatro",
                                                     "cinco",
                                                     "seis",
                                                     "séte"_cp,
                                                     "oito",
                                                     "nóve"_cp,
                                                     "dois pontos",
                                                     "ponto e vírgula"_cp,
                                                     "menor que",
                                                     "igual",
                                                     "maior que",
                                                     "interrogação"_cp,
                                                     "arrôba"_cp,
                                                     "a",
                                                     "bê"_cp,
                                                     " sê"_cp,
                                                     " dê"_cp,
                                                     "é"_cp,
                                                     "éfe"_cp,
                                                     "jê"_cp,
                                                     "agá"_cp,
                                                     "i",
                                                     "jóta"_cp,
                                                     "cá"_cp,
                                                     "éle"_cp,
                                                     "ême"_cp,
                                                     "êne"_cp,
                                                     "ó"_cp,
                                                     "pê"_cp,
                                                     "quê"_cp,
                                                     "érre"_cp,
                                                     "ésse"_cp,
                                                     "tê"_cp,
                                                     "u",
                                                     "vê"_cp,
                                                     "dábliu"_cp,
                                                     "xis",
                                                     "ípsilon"_cp,
                                                     "zê"_cp,
                                                     "abre colchete",
                                                     "raiz",
                                                     "fecha colchete",
                                                     "circunflexo",
                                                     "sublinhado",
                                                     "crase",
                                                     "a",
                                                     "bê"_cp,
                                                     " sê"_cp,
                                                     " dê"_cp,
                                                     "é"_cp,
                                                     "éfe"_cp,
                                                     "jê"_cp,
                                                     "agá"_cp,
                                                     "i",
                                                     "jota",
                                                     "cá"_cp,
                                                     "éle"_cp,
                                                     "ême"_cp,
                                                     "ene",
                                                     "ó"_cp,
                                                     "pê"_cp,
                                                     "quê"_cp,
                                                     "érre"_cp,
                                                     "ésse"_cp,
                                                     "tê"_cp,
                                                     "u",
                                                     "vê"_cp,
                                                     "dábliu"_cp,
                                                     "xis",
                                                     "ípsilon"_cp,
                                                     "zê"_cp,
                                                     "abre chave",
                                                     "barra vertical",
                                                     "fecha chave",
                                                     "til"};
// Names of the codes 161-220, where code c maps to entry c - 161: code 161 gives entry 0 and code
// 220 gives entry 59, the last one.
constexpr std::array<const char*, 60> kHighNames = {"exclamação reversa"_cp,
                                                    "centavos de dólar"_cp,
                                                    "libras",
                                                    "símbolo de moeda"_cp,
                                                    "iene",
                                                    "barra interrompida",
                                                    "parágrafo"_cp,
                                                    "trema",
                                                    "copyright",
                                                    "ordinal feminino",
                                                    "Aspas esquerdas",
                                                    "negação"_cp,
                                                    "hífen"_cp,
                                                    "Marca registrada",
                                                    "mácron"_cp,
                                                    "grau",
                                                    "mais ou menos",
                                                    "elevado ao quadrado",
                                                    "elevado ao cubo",
                                                    "acento agudo",
                                                    "mi",
                                                    "pi",
                                                    "ponto no meio",
                                                    "cedilha",
                                                    "expoente um",
                                                    "ordinal masculino",
                                                    "aspas direitas",
                                                    "um quarto",
                                                    "um meio",
                                                    "três quartos"_cp,
                                                    "interrogação reversa"_cp,
                                                    "A grave",
                                                    "A agudo",
                                                    "A circunflexo",
                                                    "A com til",
                                                    "A com trema",
                                                    "A bola",
                                                    "A É"_cp,
                                                    "Cê cedilha"_cp,
                                                    "É grave"_cp,
                                                    "É agudo"_cp,
                                                    "É circunflexo"_cp,
                                                    "É com trema"_cp,
                                                    "I grave",
                                                    "I agudo",
                                                    "I circunflexo",
                                                    "I com trema",
                                                    "Dê cortado"_cp,
                                                    "N com til",
                                                    "Ó grave"_cp,
                                                    "Ó agudo"_cp,
                                                    "Ó circunflexo"_cp,
                                                    "Ó com til"_cp,
                                                    "Ó tremado"_cp,
                                                    "vezes",
                                                    "Ó cortado"_cp,
                                                    "U grave",
                                                    "U agudo",
                                                    "U circunflexo",
                                                    "U com trema"};
// clang-format on
static_assert(kAsciiNames.size() == 127 - 32);
// These two checks keep each table's length equal to the range symbol_name indexes, so an entry
// added or dropped fails the build instead of shifting every later name by one.
static_assert(kHighNames.size() == 221 - 161);

// read() turns a quote into a blank, while read_word skips one that joins a short word to the
// letters after it.
bool is_quote(char c) {
  // " ' ` ´ and the typographic quotes and apostrophes ‘ ’ “ ” „ « ».
  switch (byte_of(c)) {
    case '"':
    case '\'':
    case '`':
    case 0xB4:
    case 0x91:
    case 0x92:
    case 0x93:
    case 0x94:
    case 0x84:
    case 0xAB:
    case 0xBB:
      return true;
    default:
      return false;
  }
}

// read_abbreviation accepts one of these in place of a full stop, and then looks the word up with
// "º" appended.
bool is_ordinal_mark(char c) {
  return byte_of(c) == 0xBA || byte_of(c) == 0xAA || byte_of(c) == 0xB0;
}

// A letter counts as lower case when its upper-case form differs from it. A text with no letters
// at all (empty, or only digits) gives false, so the reader treats it as shouted.
bool has_lower_case(std::string_view t) {
  for (char c : t)
    if (is_text_letter(c) && text::to_upper_1252(c) != c) return true;
  return false;
}

// Words after which a Roman numeral counts a part of something.
bool counts_parts(std::string_view lower_word) {
  // The match is exact, so the caller lower-cases the word first. "séc" and "cap" match without
  // their full stop because previous_word steps back over dots.
  static constexpr std::string_view kWords[] = {
      "século"_cpv, "séculos"_cpv, "séc"_cpv, "capítulo"_cpv, "capítulos"_cpv, "cap",  "volume",     "vol",
      "tomo",       "parte",       "livro",   "ato",          "cena",          "fase", "título"_cpv, "papa"};
  for (std::string_view w : kWords)
    if (lower_word == w) return true;
  return false;
}

}  // namespace

// Every key is upper-cased, which makes lookups case-insensitive, and an expansion keeps at most
// 999 characters. For example, "~obg = obrigado" gives an informal entry with key "OBG" and
// expansion "obrigado". A line without '=' keeps the whole line as its expansion and has no key.
void parse_abbreviations(Abbreviations& table, std::string_view text) {
  table.entries.clear();
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    std::string_view l = trim_blanks(line);
    if (l.empty() || l.front() == ';') continue;
    // This test comes after the blank and ';' lines are skipped, so comments never use up
    // capacity; every entry past kCapacity is dropped without notice.
    if (table.entries.size() >= Abbreviations::kCapacity) break;
    Abbreviation entry;
    const size_t eq = l.find('=');
    if (eq == std::string_view::npos) {
      entry.expansion = std::string(l.substr(0, 999));
    } else {
      std::string_view key = trim_blanks(l.substr(0, eq));
      if (!key.empty() && key.front() == '~') {
        entry.informal = true;
        key.remove_prefix(1);
      }
      entry.key = upper_1252(key);
      entry.expansion = std::string(trim_blanks(l.substr(eq + 1)).substr(0, 999));
    }
    table.entries.push_back(std::move(entry));
  }
}

// The table is cleared before the file is opened, so a file that cannot be opened leaves it empty
// and returns false. The file is read in binary, so its bytes reach the parser unchanged.
bool load_abbreviations(Abbreviations& table, const std::string& path) {
  table.entries.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream buffer;
  buffer << file.rdbuf();
  parse_abbreviations(table, buffer.str());
  return true;
}

// The search is linear in file order, so with duplicate keys the first entry wins, and informal
// entries are never returned here. An empty result means not found, and every caller tests for it.
std::string find_abbreviation(const Abbreviations& table, std::string_view word) {
  const std::string key = upper_1252(word);
  for (const Abbreviation& entry : table.entries)
    if (!entry.informal && entry.key == key) return entry.expansion;
  return "";
}

// The same search as find_abbreviation, limited to the informal ("~") entries.
std::string find_informal(const Abbreviations& table, std::string_view word) {
  const std::string key = upper_1252(word);
  for (const Abbreviation& entry : table.entries)
    if (entry.informal && entry.key == key) return entry.expansion;
  return "";
}

// The checks run in order: the backslash takes the caller's name and ASCII letters use
// letter_name. Then the lower-case accented codes 224-252 fold onto their capitals 192-220; for
// example, 233 becomes 201, which is kHighNames[40]. Codes below 32, 127-160, 221-223 and 253-255
// give "", which say() ignores.
std::string symbol_name(uint8_t code, std::string_view backslash_name) {
  if (code == '\\') return std::string(backslash_name);
  if (text::is_ascii_letter(char(code))) return letter_name(char(code));
  if (code >= 225 && code <= 252) code = static_cast<uint8_t>(code - 32);
  if (code == 224) code = 192;
  if (code >= 32 && code <= 126) return kAsciiNames[code - 32];
  if (code >= 161 && code <= 220) return kHighNames[code - 161];
  return "";
}

// shouted_ is computed once over the whole text, so a single lower-case letter anywhere turns
// ordinary-text rules on for every word.
TextReader::TextReader(const Abbreviations& table, std::string_view text, std::string_view backslash_name)
    : table_(table), backslash_name_(backslash_name), t_(text), shouted_(!has_lower_case(text)) {}

// The index is checked against the end, so lookahead past the text is simply false.
bool TextReader::letter_at(size_t i) const {
  return i < t_.size() && is_text_letter(t_[i]);
}
bool TextReader::digit_at(size_t i) const {
  return i < t_.size() && is_digit(t_[i]);
}

// Each word goes in with one blank before and one after. A mark that read() copies straight into
// out_ (such as ",") gets a blank before the next word, as in "olá," + "mundo" giving "olá, mundo
// ". The trailing blank is relied on when a plural "s" is inserted.
void TextReader::say(std::string_view words) {
  if (words.empty()) return;
  if (!out_.empty() && out_.back() != ' ') out_ += ' ';
  out_ += words;
  out_ += ' ';
}

// Dots and hyphens are skipped, so "E.U.A" is spoken as three letter names. Every other sign is
// named through symbol_name.
void TextReader::spell(std::string_view letters) {
  for (char c : letters) {
    if (c == '-' || c == '.') continue;
    say(is_text_letter(c) ? letter_name(c) : symbol_name(byte_of(c), backslash_name_));
  }
}

// The walk goes back over blanks and full stops, then over letters. For "Sr. X" with start at the
// X (index 4), end stops at 2 and begin at 0, giving "Sr". A digit or any other sign right before
// gives "".
std::string TextReader::previous_word(size_t start) const {
  size_t end = start;
  while (end > 0 && (t_[end - 1] == ' ' || t_[end - 1] == '.')) --end;
  size_t begin = end;
  while (begin > 0 && is_text_letter(t_[begin - 1])) --begin;
  return std::string(t_.substr(begin, end - begin));
}

// Leading blanks are skipped; *end is set to the index just past the word's letters. The result is
// empty when the next non-blank character is not a letter.
std::string TextReader::next_word(size_t i, size_t* end) const {
  while (i < t_.size() && t_[i] == ' ') ++i;
  const size_t start = i;
  while (letter_at(i)) ++i;
  if (end) *end = i;
  return std::string(t_.substr(start, i - start));
}

// An abbreviation is a word the table knows, written with its full stop
// (followed by a blank, a punctuation mark or the end of the text) or with
// its ordinal mark ("nº"). Returns false, moving nothing, otherwise.
bool TextReader::read_abbreviation(std::string_view word, size_t end) {
  // On any test that fails, p_ is left where it was, so read_word can go on with its other
  // readings.
  if (at(end) != '.' && !is_ordinal_mark(at(end))) return false;
  // In ordinary text, capitals are an acronym even when the table knows the
  // letters: "MT." ends a sentence about the state, not "muito".
  if (!shouted_ && word.size() >= 2 && text::upper_1252(word) == word) return false;
  // Here the key is the word plus "º", which find_abbreviation then upper-cases.
  if (is_ordinal_mark(at(end))) {
    std::string key(word);
    key += "º"_cpv;
    const std::string expansion = find_abbreviation(table_, key);
    if (expansion.empty()) return false;
    say(expansion);
    p_ = end + 1;
    // A full stop right after the mark is also used up ("nº. 5"), unless a second dot follows and
    // makes it part of an ellipsis.
    if (at(p_) == '.' && at(p_ + 1) != '.') ++p_;
    return true;
  }
  if (at(end) != '.') return false;
  const char after = at(end + 1);
  // Only a blank, the end of the text or one of , ; : ) may follow the stop, so "Sr.X" is not read
  // as an abbreviation here.
  if (!(after == ' ' || after == '\0' || after == ',' || after == ';' || after == ':' || after == ')'))
    return false;
  const std::string expansion = find_abbreviation(table_, word);
  if (expansion.empty()) return false;
  say(expansion);
  // The full stop that ends the text also ends the sentence.
  p_ = after == '\0' ? end : end + 1;
  return true;
}

// "Dom Pedro II", "Luís XV", "século XX": a Roman numeral after a name or a
// word that counts parts. Up to ten it is an ordinal, past ten a cardinal.
bool TextReader::read_roman(std::string_view word, size_t start) {
  // A value of 0 means the word is not a numeral, and no reading is tried.
  const int value = roman_value(word);
  if (value == 0) return false;
  const std::string before = previous_word(start);
  // With no letters right before (at the start of the text, or after a digit or sign), the word is
  // never read as a numeral here.
  if (before.empty()) return false;
  const std::string lower = text::lower_1252(before);
  const bool parts = counts_parts(lower);
  // A name is capitalised and stands right before, with no full stop between
  // ("Sr. X" is no king).
  size_t b = start;
  while (b > 0 && t_[b - 1] == ' ') --b;
  // For "Pedro II", before is "Pedro" and lower is "pedro": the first letters differ and "edro"
  // equals "edro", so it is a name. In "Sr. X", b stops just after the '.', and the test fails.
  const bool name = b > 0 && t_[b - 1] != '.' && before.size() >= 2 && before[0] != lower[0] &&
                    before.substr(1) == lower.substr(1);
  // Only numerals made of I, V and X alone, worth at most 40, count as plain letters.
  const bool plain_letters = value <= 40 && word.find_first_not_of("IVX") == std::string_view::npos;
  // "II Guerra Mundial", "III Reich": before a name it is an ordinal that
  // agrees with it.
  size_t after = 0;
  const std::string following = next_word(start + word.size(), &after);
  static constexpr std::string_view kArticles[] = {"a", "o", "na", "no", "da", "do", "pela", "pelo"};
  const bool article = std::find(std::begin(kArticles), std::end(kArticles), lower) != std::end(kArticles);
  // The ordinal takes the gender that is_feminine_noun gives for the following capitalised word.
  if (!parts && !name && plain_letters && (value >= 2 || article) && following.size() >= 2 &&
      text::to_upper_1252(following[0]) == following[0] &&
      text::lower_1252(following.substr(1)) == following.substr(1)) {
    say(ordinal_words(uint64_t(value), is_feminine_noun(following) ? Gender::Feminine : Gender::Masculine));
    return true;
  }
  // Otherwise a numeral needs a word that counts parts, or a name together with plain letters.
  // "Luís XV" (15) and "século XX" (20) become cardinals, while "capítulo III" becomes a masculine
  // ordinal.
  if (!parts && !(name && plain_letters)) return false;
  if (value > 10) {
    say(cardinal_words(uint64_t(value)));
  } else {
    // Queens and other women named with a numeral take the feminine.
    const bool feminine = name && (lower.back() == 'a' || lower == "elizabeth" || lower == "isabel");
    say(ordinal_words(uint64_t(value), feminine ? Gender::Feminine : Gender::Masculine));
  }
  return true;
}

// Letters with a full stop after each: "a.C.", "p.ex." from the table,
// "E.U.A.", "S.A." spelled.
bool TextReader::read_dotted() {
  // Pieces of one to three letters are collected, each followed by a full stop, and the key joins
  // them with dots but has no final dot. "p.ex." gives key "p.ex" from two pieces, not all of them
  // single letters.
  std::string key;
  size_t i = p_;
  bool single_letters = true;
  int pieces = 0;
  while (letter_at(i)) {
    size_t n = 0;
    while (letter_at(i + n)) ++n;
    // A piece of four or more letters, or one with no dot after it, ends the scan; the pieces
    // before it still count.
    if (n > 3 || at(i + n) != '.') break;
    single_letters &= n == 1;
    if (!key.empty()) key += '.';
    key += t_.substr(i, n);
    i += n + 1;
    ++pieces;
  }
  // A single piece such as "Sr." is left to the later readings in read_word.
  if (pieces < 2) return false;
  const std::string expansion = find_abbreviation(table_, key);
  // A key the table does not know is spelled only when every piece is a single letter ("E.U.A." or
  // "S.A."); "p.ex" unknown is not a dotted form.
  if (expansion.empty() && !single_letters) return false;
  if (expansion.empty()) {
    spell(key);
  } else {
    say(expansion);
  }
  // The full stop that ends the text also ends the sentence.
  p_ = i >= t_.size() ? i - 1 : i;
  return true;
}

void TextReader::read_word() {
  if (read_dotted()) return;
  const size_t start = p_;
  size_t i = p_;
  bool all_consonants = true, all_upper = true;
  std::string word;
  // The hyphen is kept but the joining quote is dropped, and only while the word has at most two
  // characters: "d'água" becomes the one word "dágua".
  while (letter_at(i)) {
    all_consonants &= is_consonant_letter(t_[i]);
    all_upper &= text::to_upper_1252(t_[i]) == t_[i];
    word += t_[i++];
    // Joined by a hyphen or an apostrophe, two words are said as one: a
    // hyphen stays ("guarda-chuva"), an apostrophe goes ("d'água").
    if (at(i) == '-' && letter_at(i + 1))
      word += t_[i++];
    else if (is_quote(at(i)) && letter_at(i + 1) && word.size() <= 2)
      ++i;
  }
  // "D. Pedro", "D. Maria": the title before a capitalised name.
  // After a word that names letters ("vitamina D.") it is the letter.
  static constexpr std::string_view kLetterNouns[] = {"vitamina", "letra", "tipo", "classe", "plano",
                                                       "grupo", "série"_cpv, "nota", "bloco", "item"};
  // The previous word is looked up only for one-letter words, the only ones the "D." test needs.
  const std::string before_d = word.size() == 1 ? text::lower_1252(previous_word(start)) : std::string();
  // Only "D." followed by a blank and a capitalised word is read as a title, and only when the
  // word before is not one of the letter nouns.
  if (word.size() == 1 && (word[0] == 'D' || word[0] == 'd') && at(i) == '.' && at(i + 1) == ' ' &&
      std::find(std::begin(kLetterNouns), std::end(kLetterNouns), before_d) == std::end(kLetterNouns)) {
    size_t after = 0;
    const std::string name = next_word(i + 1, &after);
    if (name.size() >= 2 && text::to_upper_1252(name[0]) == name[0] &&
        text::lower_1252(name.substr(1)) == name.substr(1)) {
      say(is_feminine_noun(text::lower_1252(name)) ? "dona" : "dom");
      // p_ moves just past the dot, so the name itself is read by the next step of read().
      p_ = i + 1;
      return;
    }
  }
  // read_abbreviation moves p_ only when it succeeds, which is why p_ is set to the word's end
  // right after.
  if (read_abbreviation(word, i)) return;
  p_ = i;
  // Chat shorthand: "c/ açúcar", "obg", "qdo", "hmm"; a lone "n" between
  // words is "não".
  if (!all_upper || word.size() == 1) {
    // A word right before a '/' that has no letter or digit after it is looked up with the slash,
    // so "c/ açúcar" uses the key "C/".
    if (at(i) == '/' && !letter_at(i + 1) && !digit_at(i + 1)) {
      const std::string expansion = find_informal(table_, word + "/");
      if (!expansion.empty()) {
        say(expansion);
        p_ = i + 1;
        return;
      }
    }
    // A single letter counts only between two words, as in "eu n sei": a blank and a letter before
    // it, a blank and a letter after. Any longer word always counts.
    const bool between_words = word.size() > 1 || (start > 0 && t_[start - 1] == ' ' && start > 1 &&
                                                   letter_at(start - 2) && at(i) == ' ' && letter_at(i + 1));
    // Even between words, a single capital ("N") is never looked up, because all_upper excludes
    // it.
    const std::string expansion = between_words && !all_upper ? find_informal(table_, word) : std::string();
    if (!expansion.empty()) {
      say(expansion);
      return;
    }
  }
  // Letters glued to digits make a code, said sign by sign: AD4521, MP3.
  if (digit_at(i)) {
    spell(word);
    while (letter_at(p_) || digit_at(p_)) {
      say(digit_at(p_) ? cardinal_words(uint64_t(t_[p_] - '0')) : letter_name(t_[p_]));
      ++p_;
    }
    return;
  }
  if (all_upper && word.size() >= 1 && read_roman(word, start)) return;
  // The plural of a spelled acronym: "CDs", "ONGs".
  const std::string_view stem = std::string_view(word).substr(0, word.size() - 1);
  const bool upper_stem =
      std::all_of(stem.begin(), stem.end(), [](char c) { return text::to_upper_1252(c) == c; });
  if (!all_upper && word.size() >= 3 && word.back() == 's' && upper_stem &&
      !acronym_is_word(stem, shouted_)) {
    spell(stem);
    // The "s" goes before the blank that say() left at the end, gluing it to the last letter name.
    out_.insert(out_.size() - 1, "s");
    return;
  }
  // Table expansions apply only to mixed or lower case of two or more letters ("vc", "Sr").
  // Capitals are said as a word when acronym_is_word allows it, and anything else (including any
  // single consonant) is spelled.
  if (all_consonants) {
    // A word of consonants alone is an acronym, or an abbreviation written
    // without its full stop ("vc", "Sr").
    const std::string expansion = find_abbreviation(table_, word);
    // Capitals are an acronym even when the table knows the letters: MT is
    // a state, not "muito".
    if (!expansion.empty() && word.size() >= 2 && !all_upper)
      say(expansion);
    else if (word.size() >= 2 && all_upper && acronym_is_word(word, shouted_))
      say(word);
    else
      spell(word);
    return;
  }
  // An all-capital word that has a vowel is said in the form acronym_as_word gives when it can be
  // pronounced, and spelled otherwise. A single capital vowel falls through to the plain word.
  if (all_upper && word.size() >= 2) {
    if (acronym_is_word(word, shouted_))
      say(acronym_as_word(word, shouted_));
    else
      spell(word);
    return;
  }
  say(word);
}

std::string TextReader::read() {
  while (p_ < t_.size()) {
    const char c = t_[p_];
    // left is the character before p_ (or 0 at the start), so a '-' under p_ with blanks on both
    // sides is caught and becomes a comma, a pause.
    const size_t left = p_ == 0 ? 0 : p_ - 1;
    const char before = p_ == 0 ? ' ' : t_[p_ - 1];
    if (at(left) == ' ' && at(left + 1) == '-' && at(left + 2) == ' ') {
      out_ += ',';
      ++p_;
    } else if (c == '-' && digit_at(p_ + 1) && (is_text_letter(before) || is_digit(before))) {
      // "COVID-19", "BR-101": the hyphen only separates.
      out_ += ' ';
      ++p_;
    } else if (c == '-' && digit_at(p_ + 1)) {
      say("menos");
      ++p_;
    } else if ((c == 'R' || c == 'U' || c == '$' || byte_of(c) == 0x80 || byte_of(c) == 0xA3) &&
               read_money()) {
    } else if (is_digit(c)) {
      read_numeric();
    } else if (is_text_letter(c)) {
      read_word();
    } else if (is_quote(c)) {
      out_ += ' ';
      ++p_;
    } else if (c == '.' && at(p_ + 1) == '.' && at(p_ + 2) == '.') {
      out_ += "... ";
      p_ += 3;
    } else if (c == '.' && p_ + 1 < t_.size() && t_[p_ + 1] != ' ') {
      say("ponto");
      ++p_;
    } else if (is_copied_punctuation(c)) {
      out_ += c;
      ++p_;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      ++p_;
    } else if (c == '%') {
      say("por cento");
      ++p_;
    } else {
      say(symbol_name(byte_of(c), backslash_name_));
      ++p_;
    }
  }
  return out_;
}

std::string normalise_text(const Abbreviations& table, std::string_view input,
                           std::string_view backslash_name) {
  // A text of one character is named rather than read: "5" gives "cinco" and "." gives "ponto". An
  // empty text goes through the reader and comes back empty.
  if (input.size() == 1) return symbol_name(byte_of(input[0]), backslash_name);
  return TextReader(table, input, backslash_name).read();
}

// read() appends these to out_ exactly as written; the blank is among them, so blanks in the text
// are kept as they are.
bool is_copied_punctuation(char c) {
  switch (c) {
    case ' ':
    case '!':
    case '(':
    case ')':
    case ',':
    case '.':
    case ':':
    case ';':
    case '?':
      return true;
    default:
      return false;
  }
}

}  // namespace cantoria::brisa
