#include "interpreter/dispatch.h"

#include <array>
#include <string>
#include <unordered_map>

#include "interpreter/scanner.h"
#include "runtime/runtime.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// The command words in the order they are searched. Three have an accented
// second spelling; SUBTRAI, MULTIPLICA and DIVIDE are the arithmetic commands.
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
    {"SENAO", cmd_senao},
    {"SENÃO"_cp, cmd_senao},
    {"ENQUANTO", cmd_enquanto},
    {"REPETE", cmd_repete},
    {"FIM", cmd_fim},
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

// Every line runs through the lookup, so the table is also kept as a hash
// map; the words are distinct, so this finds what a search in order finds.
const std::unordered_map<std::string_view, CommandHandler>& command_map() {
  static const auto* const map = [] {
    auto* m = new std::unordered_map<std::string_view, CommandHandler>();
    for (const CommandEntry& e : kCommandTable) m->emplace(e.word, e.handler);
    return m;
  }();
  return *map;
}

// Block words cannot run inside a one-line SE or CMD: their pairing is by line.
bool is_block_word(std::string_view word) {
  return word == "REPETE" || word == "ENQUANTO" || word == "SENAO" || word == "SENÃO"_cp || word == "FIM";
}

}  // namespace

std::span<const CommandEntry> command_table() {
  return kCommandTable;
}

bool dispatch_command(Runtime& rt, std::string_view word, std::string_view args) {
  args = trim(args);
  if (rt.interp.debug_flag) {
    std::string trace(word);
    trace += ' ';
    trace += args;
    write_line_and_speak(rt, trace);
  }
  const std::string upper = to_upper(word);
  const auto& map = command_map();
  if (const auto it = map.find(upper); it != map.end()) return it->second(rt, args);
  write_line_and_speak(rt, "Comando inválido: "_cp + upper);
  return false;
}

bool execute_line(Runtime& rt, std::string_view line, bool restricted) {
  line = trim(line);
  if (line.empty() || line[0] == '*' || line[0] == '@') return true;

  const size_t blank = line.find(' ');
  std::string_view args = blank == std::string_view::npos ? std::string_view() : line.substr(blank + 1);
  std::string& word = rt.interp.last_command_word;
  word.assign(line.substr(0, blank));
  for (char& c : word)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);

  if (restricted && is_block_word(word)) return false;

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

}  // namespace cantoria
