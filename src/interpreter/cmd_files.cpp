// File and directory commands: the file slots (ABRE, FECHA, CHECA), whole
// files (REMOVE, RENOMEIA, REPLICA, TAMARQ), folders (DIR) and the folder
// search (BUSCA). Every name goes through the Windows-path file layer.
#include <cerrno>
#include <string>

#include "config/script_files.h"
#include "interpreter/file_slots.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "platform/file_paths.h"
#include "platform/filesystem.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// The native path for a new name: when the name resolves (ignoring case) to
// the very file being renamed, the last part is taken as written, so a
// rename that only changes case does happen.
std::string rename_target(InterpreterRuntime& rt, const std::string& old_native, std::string_view new_name) {
  std::string target = to_native_path(rt.config, new_name);
  if (!platform::same_file(old_native, target)) return target;
  const size_t cut = new_name.find_last_of("\\/");
  const std::string last =
      script_name_to_native(cut == std::string_view::npos ? new_name : new_name.substr(cut + 1));
  const size_t native_cut = target.rfind('/');
  return native_cut == std::string::npos ? last : target.substr(0, native_cut + 1) + last;
}

// The status CHECA reads after a copy: 0 when it was made, else the
// system's error number (100 when it gave none).
int copy_status(platform::CopyResult result, int error) {
  switch (result) {
    case platform::CopyResult::copied:
    case platform::CopyResult::same_file:
      return 0;
    default:
      return error != 0 ? error : 100;
  }
}

bool copy_file(InterpreterRuntime& rt, const std::string& source, const std::string& destination,
               bool tolerant) {
  const std::string from = to_native_path(rt.config, source);
  const std::string to = to_native_path(rt.config, destination);
  errno = 0;
  const platform::CopyResult result = platform::copy_file(from, to);
  // With "&" the script goes on and asks CHECA whether the copy was made.
  rt.interp.check_status = copy_status(result, errno);
  switch (result) {
    case platform::CopyResult::copied:
    case platform::CopyResult::same_file:
      return true;
    // Nothing to copy from: with "&" the destination is left as it was (an
    // empty copy would wipe a file the script still has).
    case platform::CopyResult::source_unopened:
      return tolerant;
    case platform::CopyResult::target_unopened:
      return tolerant;
    case platform::CopyResult::not_regular:
      if (tolerant) return true;
      write_line_and_speak(rt, "Não é um arquivo comum: "_cp +
                                   (platform::file_status(from).kind == platform::FileKind::other ? source
                                                                                                  : destination));
      return false;
    case platform::CopyResult::read_failed:
      if (tolerant) return true;
      write_line_and_speak(rt, "Erro no processamento de arquivo " + source);
      return false;
    case platform::CopyResult::write_failed:
      if (tolerant) return true;
      write_line_and_speak(rt, "Erro na escrita de arquivo " + destination);
      return false;
  }
  return false;
}

std::string working_directory() {
  return native_name_to_script(platform::current_directory());
}

// The next entry of the running search, or the empty text when it is over.
std::string next_search_entry(InterpreterRuntime& rt) {
  DirSearch& search = rt.files.search;
  if (!search.active || search.next >= search.entries.size()) {
    search = DirSearch{};
    return {};
  }
  return search.entries[search.next++];
}

}  // namespace

bool cmd_abre(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool append = take_trailing_ampersand(rest);
  int slot;
  std::string name;
  const bool read = read_file_number(rest, slot) && read_value(rt, rest, name) && !name.empty();
  if (!read || !file_slot_open_file(rt, slot, name, append)) {
    // A FIFO or a device is refused rather than waited on or read for ever.
    const bool special =
        read && platform::file_status(to_native_path(rt.config, name)).kind == platform::FileKind::other;
    write_line_and_speak(rt, "Erro na abertura do arquivo " + name + (special ? ": não é um arquivo comum"_cp : ""));
    return false;
  }
  return true;
}

bool cmd_fecha(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  int slot;
  if (!read_file_number(rest, slot)) {
    write_line_and_speak(rt, "Erro no fechamento do arquivo");
    return false;
  }
  // Text after the number fails the command, and nothing is closed.
  if (!trim(rest).empty()) return false;
  // The end of a connection also ends the SSL mode of CONECTA.
  if (file_slot_is_connection(rt, slot)) rt.net.ssl_mode = false;
  if (!file_slot_close(rt, slot)) {
    write_line_and_speak(rt, "Erro no fechamento do arquivo");
    return false;
  }
  return true;
}

bool cmd_checa(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot slot;
  if (!read_variable(rt, rest, slot) || !rest.empty()) return false;
  variable(rt, slot) = std::to_string(rt.interp.check_status);
  return true;
}

bool cmd_remove(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool tolerant = take_trailing_ampersand(rest);
  std::string name;
  if (!read_value(rt, rest, name) || name.empty()) return false;
  if (platform::remove_file(to_native_path(rt.config, name)) || tolerant) return true;
  write_line_and_speak(rt, "Erro no apagamento do arquivo " + name);
  return false;
}

bool cmd_renomeia(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool tolerant = take_trailing_ampersand(rest);
  std::string old_name, new_name;
  if (!read_value(rt, rest, old_name) || !read_value(rt, rest, new_name) || !rest.empty()) return false;
  const std::string from = to_native_path(rt.config, old_name);
  const std::string to = rename_target(rt, from, new_name);
  // As on Windows, an existing file is never replaced by a rename.
  const bool renamed = !old_name.empty() && platform::rename_without_replacing(from, to);
  return renamed || tolerant;
}

bool cmd_replica(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool tolerant = take_trailing_ampersand(rest);
  std::string source, destination;
  if (!read_value(rt, rest, source) || !read_value(rt, rest, destination) || !rest.empty()) return false;
  if (source.empty() || destination.empty()) return tolerant;
  return copy_file(rt, source, destination, tolerant);
}

bool cmd_tamarq(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  std::string name;
  VarSlot slot;
  if (!read_value(rt, rest, name) || !read_variable(rt, rest, slot)) return false;
  variable(rt, slot) = std::to_string(script_file_size(rt.config, name));
  return true;
}

bool cmd_dir(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool tolerant = take_trailing_ampersand(rest);
  enum { create, remove, change } op;
  const std::string head = to_upper(rest.substr(0, 7));
  if (head.starts_with("CRIA "))
    op = create;
  else if (head.starts_with("REMOVE "))
    op = remove;
  else if (head.starts_with("TROCA "))
    op = change;
  else
    return false;
  rest = trim(rest.substr(rest.find(' ')));
  std::string name;
  if (!read_value(rt, rest, name) || !rest.empty()) return false;
  const std::string native = to_native_path(rt.config, name);
  bool ok = !name.empty();
  if (ok) {
    switch (op) {
      case create:
        ok = platform::make_directory(native);
        break;
      case remove:
        ok = platform::remove_directory(native);
        break;
      case change:
        ok = platform::change_directory(native);
        break;
    }
  }
  if (ok || tolerant) return true;
  write_line_and_speak(rt, "Erro no processamento do diretório "_cp + name);
  return false;
}

bool cmd_busca(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot slot;
  if (!read_variable(rt, rest, slot) || rest.empty()) return false;
  bool directories = false;
  if (to_upper(rest.substr(0, 3)) == "DIR") {
    directories = true;
    rest = trim(rest.substr(std::min<size_t>(4, rest.size())));
  }
  const std::string head = to_upper(rest.substr(0, 7));
  if (head.starts_with("FIM")) {
    rt.files.search = DirSearch{};
    return true;
  }
  std::string result;
  if (head == "PRÓXIMO"_cp || head == "PROXIMO") {
    rest = trim(rest.substr(7));
    if (!rest.empty()) return false;
    result = next_search_entry(rt);
  } else if (!rest.empty()) {
    std::string pattern;
    if (!read_value(rt, rest, pattern) || !rest.empty()) return false;
    DirSearch& search = rt.files.search;
    search = DirSearch{};
    search.active = true;
    search.directories = directories;
    search.entries = list_matching_entries(rt.config, pattern, directories);
    result = next_search_entry(rt);
  } else {
    result = working_directory();
  }
  variable(rt, slot) = std::string(trim(result));
  return true;
}

}  // namespace cantoria
