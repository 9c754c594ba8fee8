// Every command handler of the script language. A handler gets the argument
// text of its line (everything after the command word, trimmed) and returns
// success or failure; a failure ends the run. A command whose module is not
// built yet has no handler: its row in the command table says so.
#pragma once

#include <string>
#include <string_view>

namespace cantoria {

struct FormsRuntime;
struct InterpreterRuntime;

using CommandHandler = bool (*)(InterpreterRuntime& rt, std::string_view args);

// Assignment, tracing, random numbers (cmd_core.cpp)
bool cmd_seja(InterpreterRuntime& rt, std::string_view args);
bool cmd_debug(InterpreterRuntime& rt, std::string_view args);
bool cmd_randomiza(InterpreterRuntime& rt, std::string_view args);

// Control flow (cmd_flow.cpp)
bool cmd_desvia(InterpreterRuntime& rt, std::string_view args);
bool cmd_se(InterpreterRuntime& rt, std::string_view args);
bool cmd_senao(InterpreterRuntime& rt, std::string_view args);
bool cmd_enquanto(InterpreterRuntime& rt, std::string_view args);
bool cmd_repete(InterpreterRuntime& rt, std::string_view args);
bool cmd_fim(InterpreterRuntime& rt, std::string_view args);
bool cmd_termina(InterpreterRuntime& rt, std::string_view args);
bool cmd_chama(InterpreterRuntime& rt, std::string_view args);
bool cmd_retorna(InterpreterRuntime& rt, std::string_view args);

// Writing and speaking values (cmd_escreve.cpp)
bool cmd_escreve(InterpreterRuntime& rt, std::string_view args);
bool cmd_fala(InterpreterRuntime& rt, std::string_view args);

// Console (cmd_console.cpp)
bool cmd_le(InterpreterRuntime& rt, std::string_view args);
bool cmd_tela(InterpreterRuntime& rt, std::string_view args);
bool cmd_cor(InterpreterRuntime& rt, std::string_view args);
bool cmd_fundo(InterpreterRuntime& rt, std::string_view args);
bool cmd_bipa(InterpreterRuntime& rt, std::string_view args);
bool cmd_soletra(InterpreterRuntime& rt, std::string_view args);
bool cmd_falahora(InterpreterRuntime& rt, std::string_view args);
bool cmd_titulo(InterpreterRuntime& rt, std::string_view args);
bool cmd_espera(InterpreterRuntime& rt, std::string_view args);

// The desktop around the console (cmd_desktop.cpp)
bool cmd_transfere(InterpreterRuntime& rt, std::string_view args);
bool cmd_digita(InterpreterRuntime& rt, std::string_view args);
bool cmd_aciona(InterpreterRuntime& rt, std::string_view args);
bool cmd_clica(InterpreterRuntime& rt, std::string_view args);
bool cmd_janela(InterpreterRuntime& rt, std::string_view args);
bool cmd_captura(InterpreterRuntime& rt, std::string_view args);

// Accessibility events and the port sensor (cmd_access.cpp)
bool cmd_msaa(InterpreterRuntime& rt, std::string_view args);
bool cmd_sensor(InterpreterRuntime& rt, std::string_view args);

// Text, arithmetic and encodings (cmd_text.cpp)
bool cmd_soma(InterpreterRuntime& rt, std::string_view args);
bool cmd_subtrai(InterpreterRuntime& rt, std::string_view args);
bool cmd_multiplica(InterpreterRuntime& rt, std::string_view args);
bool cmd_divide(InterpreterRuntime& rt, std::string_view args);
bool cmd_concatena(InterpreterRuntime& rt, std::string_view args);
bool cmd_copia(InterpreterRuntime& rt, std::string_view args);
bool cmd_deleta(InterpreterRuntime& rt, std::string_view args);
bool cmd_substitui(InterpreterRuntime& rt, std::string_view args);
bool cmd_ansiparautf8(InterpreterRuntime& rt, std::string_view args);
bool cmd_utf8paraansi(InterpreterRuntime& rt, std::string_view args);
bool cmd_codbase64(InterpreterRuntime& rt, std::string_view args);
bool cmd_decodbase64(InterpreterRuntime& rt, std::string_view args);
bool cmd_adquoted(InterpreterRuntime& rt, std::string_view args);
bool cmd_removequoted(InterpreterRuntime& rt, std::string_view args);
bool cmd_codarqbase64(InterpreterRuntime& rt, std::string_view args);
bool cmd_decodarqbase64(InterpreterRuntime& rt, std::string_view args);

// Files and directories (cmd_files.cpp)
bool cmd_tamarq(InterpreterRuntime& rt, std::string_view args);
bool cmd_abre(InterpreterRuntime& rt, std::string_view args);
bool cmd_fecha(InterpreterRuntime& rt, std::string_view args);
bool cmd_checa(InterpreterRuntime& rt, std::string_view args);
bool cmd_remove(InterpreterRuntime& rt, std::string_view args);
bool cmd_renomeia(InterpreterRuntime& rt, std::string_view args);
bool cmd_replica(InterpreterRuntime& rt, std::string_view args);
bool cmd_dir(InterpreterRuntime& rt, std::string_view args);
bool cmd_busca(InterpreterRuntime& rt, std::string_view args);

// Connections and web downloads (cmd_network.cpp)
bool cmd_internet(InterpreterRuntime& rt, std::string_view args);
bool cmd_conecta(InterpreterRuntime& rt, std::string_view args);
bool cmd_ativassl(InterpreterRuntime& rt, std::string_view args);
bool cmd_serve(InterpreterRuntime& rt, std::string_view args);
bool cmd_observa(InterpreterRuntime& rt, std::string_view args);
bool cmd_ip(InterpreterRuntime& rt, std::string_view args);
bool cmd_http(InterpreterRuntime& rt, std::string_view args);
bool cmd_trazdarede(InterpreterRuntime& rt, std::string_view args);

// Lists (cmd_lists.cpp) and menus (cmd_menu.cpp)
bool cmd_lista(InterpreterRuntime& rt, std::string_view args);
bool cmd_menu(InterpreterRuntime& rt, std::string_view args);

// Other programs (cmd_programs.cpp)
bool cmd_executa(InterpreterRuntime& rt, std::string_view args);
bool cmd_existeprog(InterpreterRuntime& rt, std::string_view args);
bool cmd_cmd(InterpreterRuntime& rt, std::string_view args);
// F12 of the line input (LineInputState::shell_open): opens the program or
// document as EXECUTA does, without waiting; false when nothing started.
bool open_from_line_input(FormsRuntime& rt, const std::string& program, const std::string& parameter);

// Sound, video, MIDI and pictures (cmd_media.cpp)
bool cmd_mci(InterpreterRuntime& rt, std::string_view args);
bool cmd_toca(InterpreterRuntime& rt, std::string_view args);
bool cmd_mensagem(InterpreterRuntime& rt, std::string_view args);
bool cmd_handle(InterpreterRuntime& rt, std::string_view args);
bool cmd_midi(InterpreterRuntime& rt, std::string_view args);
bool cmd_imagem(InterpreterRuntime& rt, std::string_view args);

}  // namespace cantoria
