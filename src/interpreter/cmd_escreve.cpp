// ESCREVE and FALA: a list of values joined with nothing between them,
// written to the console and spoken, written to a file slot, or only spoken.
#include <string>

#include "console/console.h"
#include "interpreter/file_slots.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "speech/front_end.h"

namespace cantoria {
namespace {

// Reads values until one cannot be read; false when text is left over.
bool read_value_list(InterpreterRuntime& rt, std::string_view& rest, std::string& text) {
  std::string value;
  while (!rest.empty() && read_value(rt, rest, value)) text += value;
  return rest.empty();
}

constexpr std::string_view kFileError = "Erro no processamento de arquivo";

}  // namespace

bool cmd_escreve(InterpreterRuntime& rt, std::string_view args) {
  rt.interp.check_status = 0;
  bool line_break = !take_trailing_ampersand(args);
  int slot = -1;
  bool silent = false;
  if (!args.empty() && args[0] == '#') {
    if (args.size() < 2 || !is_digit(args[1])) {
      write_line_and_speak(rt, kFileError);
      return false;
    }
    slot = args[1] - '0';
    args = trim(args.substr(2));
  } else {
    silent = read_keyword(args, "MUDO");
  }

  // Nothing to write still gives a line, also with '&'.
  if (args.empty()) line_break = true;
  std::string text;
  const bool all_read = read_value_list(rt, args, text);

  if (slot >= 0 && file_slot_is_connection(rt, slot)) {
    net::Connection* conn = file_slot_connection(rt, slot);
    const bool sent = line_break ? net::net_write_line(rt, rt.net, conn->socket, text)
                                 : net::net_write_raw(rt, rt.net, conn->socket, text);
    rt.interp.check_status = sent ? 0 : 1;
    return all_read;
  }
  if (slot >= 0) {
    // check_status records the outcome of the write.
    if (!file_slot_write_line(rt, slot, text, line_break)) {
      write_line_and_speak(rt, kFileError);
      return false;
    }
    return all_read;
  }
  console_write(rt, text);
  if (line_break) console_write(rt, "\r\n");
  if (!silent && !text.empty()) speak(rt, text);
  if (!all_read) return false;
  wait_while_speaking(rt);
  return true;
}

bool cmd_fala(InterpreterRuntime& rt, std::string_view args) {
  const bool wait = !take_trailing_ampersand(args);
  if (args.empty()) {
    stop_speech(rt);
    if (wait) wait_while_speaking(rt);
    return true;
  }
  std::string text;
  const bool all_read = read_value_list(rt, args, text);
  speak(rt, text);
  if (wait) wait_while_speaking(rt);
  return all_read;
}

}  // namespace cantoria
