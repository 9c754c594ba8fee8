// Every command handler of the script language. A handler gets the argument
// text of its line (everything after the command word, trimmed) and returns
// success or failure; a failure ends the run. A command whose module is not
// built yet has no handler: its row in the command table says so.
#pragma once

#include <string_view>

namespace cantoria {

struct Runtime;

using CommandHandler = bool (*)(Runtime& rt, std::string_view args);

// Assignment, tracing, random numbers (cmd_core.cpp)
bool cmd_seja(Runtime& rt, std::string_view args);
bool cmd_debug(Runtime& rt, std::string_view args);
bool cmd_randomiza(Runtime& rt, std::string_view args);

// Control flow (cmd_flow.cpp)
bool cmd_desvia(Runtime& rt, std::string_view args);
bool cmd_se(Runtime& rt, std::string_view args);
bool cmd_senao(Runtime& rt, std::string_view args);
bool cmd_enquanto(Runtime& rt, std::string_view args);
bool cmd_repete(Runtime& rt, std::string_view args);
bool cmd_fim(Runtime& rt, std::string_view args);
bool cmd_termina(Runtime& rt, std::string_view args);
bool cmd_chama(Runtime& rt, std::string_view args);
bool cmd_retorna(Runtime& rt, std::string_view args);

// Writing and speaking values (cmd_escreve.cpp)
bool cmd_escreve(Runtime& rt, std::string_view args);
bool cmd_fala(Runtime& rt, std::string_view args);

// Console (cmd_console.cpp)
bool cmd_le(Runtime& rt, std::string_view args);
bool cmd_tela(Runtime& rt, std::string_view args);
bool cmd_cor(Runtime& rt, std::string_view args);
bool cmd_fundo(Runtime& rt, std::string_view args);
bool cmd_bipa(Runtime& rt, std::string_view args);
bool cmd_soletra(Runtime& rt, std::string_view args);
bool cmd_falahora(Runtime& rt, std::string_view args);
bool cmd_titulo(Runtime& rt, std::string_view args);
bool cmd_espera(Runtime& rt, std::string_view args);
bool cmd_observa(Runtime& rt, std::string_view args);

// Text, arithmetic and encodings (cmd_text.cpp)
bool cmd_soma(Runtime& rt, std::string_view args);
bool cmd_subtrai(Runtime& rt, std::string_view args);
bool cmd_multiplica(Runtime& rt, std::string_view args);
bool cmd_divide(Runtime& rt, std::string_view args);
bool cmd_concatena(Runtime& rt, std::string_view args);
bool cmd_copia(Runtime& rt, std::string_view args);
bool cmd_deleta(Runtime& rt, std::string_view args);
bool cmd_substitui(Runtime& rt, std::string_view args);
bool cmd_ansiparautf8(Runtime& rt, std::string_view args);
bool cmd_utf8paraansi(Runtime& rt, std::string_view args);
bool cmd_codbase64(Runtime& rt, std::string_view args);
bool cmd_decodbase64(Runtime& rt, std::string_view args);
bool cmd_adquoted(Runtime& rt, std::string_view args);
bool cmd_removequoted(Runtime& rt, std::string_view args);
bool cmd_codarqbase64(Runtime& rt, std::string_view args);
bool cmd_decodarqbase64(Runtime& rt, std::string_view args);

// Files and directories (cmd_files.cpp)
bool cmd_tamarq(Runtime& rt, std::string_view args);
bool cmd_abre(Runtime& rt, std::string_view args);
bool cmd_fecha(Runtime& rt, std::string_view args);
bool cmd_checa(Runtime& rt, std::string_view args);
bool cmd_remove(Runtime& rt, std::string_view args);
bool cmd_renomeia(Runtime& rt, std::string_view args);
bool cmd_replica(Runtime& rt, std::string_view args);
bool cmd_dir(Runtime& rt, std::string_view args);
bool cmd_busca(Runtime& rt, std::string_view args);

// Lists (cmd_lists.cpp) and menus (cmd_menu.cpp)
bool cmd_lista(Runtime& rt, std::string_view args);
bool cmd_menu(Runtime& rt, std::string_view args);

}  // namespace cantoria
