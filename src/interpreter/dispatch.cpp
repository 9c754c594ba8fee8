#include "interpreter/dispatch.h"

#include <array>
#include <string>

#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// The command words in the order they are searched. Three have an accented
// second spelling; SUBTRAI, MULTIPLICA and DIVIDE are the arithmetic commands.
// A command whose module is not built yet has a row of its own all the same,
// so that it is told apart from a word that is no command at all.
constexpr std::array<CommandEntry, 78> kCommandTable{{
    {"MIDI", cmd_midi},
    {"DEBUG", cmd_debug},
    {"TAMARQ", cmd_tamarq},
    {"SEJA", cmd_seja},
    {"TELA", cmd_tela},
    {"COR", cmd_cor},
    {"FUNDO", cmd_fundo},
    {"ABRE", cmd_abre},
    {"FECHA", cmd_fecha},
    {"INTERNET", cmd_internet},
    {"CONECTA", cmd_conecta},
    {"ATIVASSL", cmd_ativassl},
    {"SERVE", cmd_serve},
    {"OBSERVA", cmd_observa},
    {"ESCREVE", cmd_escreve},
    {"BIPA", cmd_bipa},
    {"SOMA", cmd_soma},
    {"SUBTRAI", cmd_subtrai},
    {"MULTIPLICA", cmd_multiplica},
    {"DIVIDE", cmd_divide},
    {"CONCATENA", cmd_concatena},
    {"COPIA", cmd_copia},
    {"SOLETRA", cmd_soletra},
    {"LISTA", cmd_lista},
    {"FALAHORA", cmd_falahora},
    {"TITULO", cmd_titulo},
    {"TÍTULO"_cp, cmd_titulo},
    {"DELETA", cmd_deleta},
    {"SUBSTITUI", cmd_substitui},
    {"TOCA", cmd_toca},
    {"FALA", cmd_fala},
    {"MCI", cmd_mci},
    {"LÊ"_cp, cmd_le},
    {"LE", cmd_le},
    {"CHECA", cmd_checa},
    {"REMOVE", cmd_remove},
    {"RENOMEIA", cmd_renomeia},
    {"REPLICA", cmd_replica},
    {"CMD", cmd_cmd},
    {"ESPERA", cmd_espera},
    {"DIGITA", cmd_digita},
    {"ACIONA", cmd_aciona},
    {"CLICA", cmd_clica},
    {"CAPTURA", cmd_captura},
    {"TRANSFERE", cmd_transfere},
    {"JANELA", cmd_janela},
    {"DESVIA", cmd_desvia},
    {"SE", cmd_se},
    {"SENAO", cmd_senao, kBlockWord},
    {"SENÃO"_cp, cmd_senao, kBlockWord},
    {"ENQUANTO", cmd_enquanto, kBlockWord},
    {"REPETE", cmd_repete, kBlockWord},
    {"FIM", cmd_fim, kBlockWord},
    {"EXECUTA", cmd_executa},
    {"EXISTEPROG", cmd_existeprog},
    {"DIR", cmd_dir},
    {"BUSCA", cmd_busca},
    {"TERMINA", cmd_termina},
    {"CHAMA", cmd_chama},
    {"RETORNA", cmd_retorna},
    {"RANDOMIZA", cmd_randomiza},
    {"IP", cmd_ip},
    {"MSAA", cmd_msaa},
    {"MENU", cmd_menu},
    {"IMAGEM", cmd_imagem},
    {"SENSOR", cmd_sensor},
    {"ANSIPARAUTF8", cmd_ansiparautf8},
    {"UTF8PARAANSI", cmd_utf8paraansi},
    {"HTTP", cmd_http},
    {"HANDLE", cmd_handle},
    {"TRAZDAREDE", cmd_trazdarede},
    {"MENSAGEM", cmd_mensagem},
    {"CODBASE64", cmd_codbase64},
    {"REMOVEQUOTED", cmd_removequoted},
    {"ADQUOTED", cmd_adquoted},
    {"CODARQBASE64", cmd_codarqbase64},
    {"DECODARQBASE64", cmd_decodarqbase64},
    {"DECODBASE64", cmd_decodbase64},
}};

constexpr bool has_lower_case_letter(std::string_view word) {
  for (char c : word)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// The hash map below finds the same row as a search in order only because no
// word is in the table twice; the lookups compare upper-cased words.
constexpr bool words_are_distinct_and_upper_case() {
  for (size_t i = 0; i < kCommandTable.size(); ++i) {
    if (has_lower_case_letter(kCommandTable[i].word)) return false;
    for (size_t j = i + 1; j < kCommandTable.size(); ++j)
      if (kCommandTable[i].word == kCommandTable[j].word) return false;
  }
  return true;
}
static_assert(words_are_distinct_and_upper_case());

// Every row runs something: the lookups below call the handler unchecked.
constexpr bool every_row_has_a_handler() {
  for (const CommandEntry& e : kCommandTable)
    if (e.handler == nullptr) return false;
  return true;
}
static_assert(every_row_has_a_handler());

// An accented spelling is the same command as its plain one: same handler,
// same flags (SENÃO is a block word as SENAO is).
constexpr const CommandEntry* find_row(std::string_view word) {
  for (const CommandEntry& e : kCommandTable)
    if (e.word == word) return &e;
  return nullptr;
}
constexpr bool same_command(std::string_view a, std::string_view b) {
  const CommandEntry* x = find_row(a);
  const CommandEntry* y = find_row(b);
  return x && y && x->handler == y->handler && x->flags == y->flags;
}
static_assert(same_command("TÍTULO"_cp, "TITULO") && same_command("LÊ"_cp, "LE") &&
              same_command("SENÃO"_cp, "SENAO"));

// Every line runs through the lookup, so the table is also kept as an
// open-addressed hash table: words are short, and a few multiplications beat
// a general string hash and a node per entry.
class CommandIndex {
 public:
  CommandIndex() {
    for (const CommandEntry& e : kCommandTable) {
      size_t i = hash(e.word) & kMask;
      while (slots_[i]) i = (i + 1) & kMask;
      slots_[i] = &e;
    }
  }
  const CommandEntry* find(std::string_view word) const {
    for (size_t i = hash(word) & kMask; slots_[i]; i = (i + 1) & kMask)
      if (slots_[i]->word == word) return slots_[i];
    return nullptr;
  }

 private:
  static constexpr size_t kSlots = 512;  // a power of two, well above the table's size
  static constexpr size_t kMask = kSlots - 1;
  static_assert(kCommandTable.size() * 2 < kSlots);
  static size_t hash(std::string_view word) {
    size_t h = word.size();
    for (char c : word) h = h * 131 + static_cast<unsigned char>(c);
    return h ^ (h >> 9);
  }
  std::array<const CommandEntry*, kSlots> slots_{};
};

const CommandEntry* find_command(std::string_view upper_word) {
  static const CommandIndex index;
  return index.find(upper_word);
}

}  // namespace

std::span<const CommandEntry> command_table() {
  return kCommandTable;
}

bool dispatch_command(InterpreterRuntime& rt, std::string_view word, std::string_view args) {
  args = trim(args);
  if (rt.interp.debug_flag) {
    std::string trace(word);
    trace += ' ';
    trace += args;
    write_line_and_speak(rt, trace);
  }
  const std::string upper = to_upper(word);
  if (const CommandEntry* e = find_command(upper))
    return e->handler(rt, args);
  write_line_and_speak(rt, "Comando inválido: "_cp + upper);
  return false;
}

bool execute_line(InterpreterRuntime& rt, std::string_view line, bool restricted) {
  line = trim(line);
  if (line.empty() || line[0] == '*' || line[0] == '@') return true;

  const size_t blank = line.find(' ');
  std::string_view args = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  std::string& word = rt.interp.last_command_word;
  word.assign(line.substr(0, blank));
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);

  // Only a-z were raised: "senão" is not refused here, though it runs as SENÃO.
  if (restricted) {
    const CommandEntry* e = find_command(word);
    if (e && (e->flags & kBlockWord)) return false;
  }

  InterpreterState& st = rt.interp;
  if (restricted && st.restricted_depth >= kMaxRestrictedDepth) {
    write_line_and_speak(rt, "Comandos encadeados demais numa linha");
    st.error_flag = true;
    return false;
  }
  if (restricted) ++st.restricted_depth;
  // dispatch_command is done with the word before the handler runs lines of
  // its own (which overwrite last_command_word).
  const bool ok = dispatch_command(rt, word, args);
  if (restricted) --st.restricted_depth;
  st.error_flag = !ok;
  return ok;
}

namespace {

DecodedLine decode_line(std::string_view stored) {
  const std::string_view line = trim(stored);
  if (line.empty() || line[0] == '*' || line[0] == '@') return {DecodedLine::Kind::Nothing};
  const size_t blank = line.find(' ');
  const CommandEntry* e = find_command(to_upper(line.substr(0, blank)));
  if (!e) return {DecodedLine::Kind::Other};
  const std::string_view args =
      blank == std::string_view::npos ? std::string_view() : trim(line.substr(blank + 1));
  const size_t begin = args.empty() ? 0 : static_cast<size_t>(args.data() - stored.data());
  return {DecodedLine::Kind::Command, e, static_cast<uint32_t>(begin), static_cast<uint32_t>(args.size())};
}

}  // namespace

bool execute_stored_line(InterpreterRuntime& rt, int number) {
  InterpreterState& st = rt.interp;
  const std::string_view line = st.script_lines[number - 1];
  DecodedLine& decoded = st.decoded_lines[number - 1];
  if (decoded.kind == DecodedLine::Kind::Unread) decoded = decode_line(line);
  switch (decoded.kind) {
    case DecodedLine::Kind::Nothing:
      return true;
    case DecodedLine::Kind::Command:
      // The trace shows the line as it is read, so it takes the general path.
      if (!st.debug_flag) {
        const bool ok = decoded.entry->handler(rt, line.substr(decoded.args_begin, decoded.args_size));
        st.error_flag = !ok;
        return ok;
      }
      [[fallthrough]];
    default:
      return execute_line(rt, line);
  }
}

}  // namespace cantoria
