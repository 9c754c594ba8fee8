// The connection commands (a connection lives in a file slot, so LE,
// ESCREVE, FECHA and CHECA work on it as on a file) and the web commands.
#include <string>

#include "console/console.h"
#include "interpreter/file_slots.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "net/download_voice.h"
#include "net/http.h"
#include "net/net.h"
#include "speech/front_end.h"

namespace cantoria {
namespace {

// Spoken before a command fails, unless CONECTA's tolerant mode turns the failure into a CHECA
// status.
constexpr std::string_view kConnectionError = "Erro de conexao";
constexpr std::string_view kPortError = "Erro na porta TCP/IP";

// Compares the start of text without regard to case. The keyword must be given upper-case and
// include its trailing blank, so "ssl host" matches "SSL ".
bool starts_with_keyword(std::string_view text, std::string_view keyword) {
  return text.size() >= keyword.size() && to_upper(text.substr(0, keyword.size())) == keyword;
}

// Speaks the message and gives false so that the caller can return it directly.
bool fail_with(InterpreterRuntime& rt, std::string_view message) {
  write_line_and_speak(rt, message);
  return false;
}

// A port is written in decimal; "x80" is not one.
bool port_number(std::string_view text, int32_t& port) {
  // At most nine digits, so the running value never leaves int32_t; the largest, 999999999, fits.
  // On failure, port may hold a partial value.
  text = trim(text);
  if (text.empty() || text.size() > 9) return false;
  port = 0;
  for (const char c : text) {
    if (!is_digit(c)) return false;
    port = port * 10 + (c - '0');
  }
  return true;
}

// Tolerant mode ('&') leaves a status for CHECA instead of stopping the script.
bool conecta_failed(InterpreterRuntime& rt, bool tolerant, int status, std::string_view message) {
  // Status 1 means the arguments or the connection failed, and status 2 means the port text was
  // not a number.
  if (!tolerant) return fail_with(rt, message);
  rt.interp.check_status = status;
  return true;
}

}  // namespace

bool cmd_internet(InterpreterRuntime& rt, std::string_view args) {
  const std::string word = to_upper(trim(args));
  if (word == "INICIA") {
    net::net_start(rt.net);
    return true;
  }
  if (word == "TERMINA") {
    net::net_stop(rt.net);
    return true;
  }
  return false;
}

bool cmd_conecta(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  // Sets the shared SSL flag in rt.net. This function never clears it.
  if (starts_with_keyword(rest, "SSL ")) {
    rt.net.ssl_mode = true;
    rest = trim(rest.substr(4));
  }
  const bool tolerant = take_trailing_ampersand(rest);
  int slot = 0;
  std::string host, port_text;
  if (!read_file_number(rest, slot) || !read_value(rt, rest, host) || !read_value(rt, rest, port_text))
    return conecta_failed(rt, tolerant, 1, kConnectionError);
  // Host and port text are kept before the port is checked. ATIVASSL later reconnects to last_host
  // and last_port.
  rt.net.last_host = host;
  rt.net.last_port_text = port_text;
  int32_t port = 0;
  if (!port_number(port_text, port)) return conecta_failed(rt, tolerant, 2, kPortError);
  rt.net.last_port = port;
  // A slot reused while open gives up what it held first.
  if (file_slot_open(rt, slot)) file_slot_close(rt, slot);
  const net::Socket s =
      rt.net.ssl_mode ? net::net_connect_ssl(rt, rt.net, host, port) : net::net_connect(rt, rt.net, host, port);
  if (s < 0) return conecta_failed(rt, tolerant, 1, kConnectionError);
  file_slot_set_connection(rt, slot, s);
  // Success clears the status only in tolerant mode. A non-tolerant success leaves any earlier
  // status in place.
  if (tolerant) rt.interp.check_status = 0;
  return true;
}

// Opens a new SSL connection to the host and port of the last CONECTA. It never stops the script:
// failure closes the slot and leaves status 1 for CHECA.
bool cmd_ativassl(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  int slot = 0;
  if (!read_file_number(rest, slot)) return false;
  // The slot moves to the new SSL connection as a whole: reading, writing
  // and IP all use it, and the earlier connection is closed.
  const net::Socket s = net::net_connect_ssl(rt, rt.net, rt.net.last_host, rt.net.last_port);
  if (s < 0) {
    if (file_slot_open(rt, slot)) file_slot_close(rt, slot);
    rt.interp.check_status = 1;
    return true;
  }
  file_slot_set_connection(rt, slot, s);
  rt.interp.check_status = 0;
  return true;
}

// Unlike CONECTA, every failure here is spoken and stops the script. The listening socket is
// closed after one accept, so each SERVE gives the slot a single client.
bool cmd_serve(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  int slot = 0;
  std::string port_text;
  if (!read_file_number(rest, slot) || !read_value(rt, rest, port_text))
    return fail_with(rt, kConnectionError);
  int32_t port = 0;
  if (!port_number(port_text, port)) return fail_with(rt, kPortError);
  if (file_slot_open(rt, slot)) file_slot_close(rt, slot);
  const net::Socket listening = net::net_listen(port);
  if (listening < 0) return fail_with(rt, kConnectionError);
  const net::Socket client = net::net_accept(rt, rt.net, listening);
  net::net_close(rt.net, listening);
  if (client < 0) return fail_with(rt, kConnectionError);
  file_slot_set_connection(rt, slot, client);
  return true;
}

// TECLADO reports a waiting key; otherwise the file number names a connection whose unread data is
// tested. A slot without a connection gives "0". The slot stays -1 in keyboard mode and is not
// used.
bool cmd_observa(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  const bool keyboard = starts_with_keyword(rest, "TECLADO ");
  int slot = -1;
  if (keyboard) {
    rest = trim(rest.substr(8));
  } else if (!read_file_number(rest, slot)) {
    return false;
  }
  VarSlot target = 0;
  if (!read_variable(rt, rest, target) || !trim(rest).empty()) return false;
  bool ready = false;
  if (keyboard)
    ready = console_key_waiting(rt);
  else if (net::Connection* conn = file_slot_connection(rt, slot))
    ready = net::conn_has_data(rt, rt.net, conn);
  variable(rt, target).assign(1, ready ? '1' : '0');
  return true;
}

// LOCAL or REMOTO must be followed by a blank. The slot must hold a connection with a non-negative
// socket, and the address is stored in dotted form.
bool cmd_ip(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  bool local = false;
  if (starts_with_keyword(rest, "LOCAL ")) {
    local = true;
    rest = trim(rest.substr(6));
  } else if (starts_with_keyword(rest, "REMOTO ")) {
    rest = trim(rest.substr(7));
  } else {
    return false;
  }
  int slot = 0;
  VarSlot target = 0;
  if (!read_file_number(rest, slot) || !read_variable(rt, rest, target)) return false;
  net::Connection* conn = file_slot_connection(rt, slot);
  if (!conn || conn->socket < 0) return false;
  uint32_t address = 0;
  const bool known = local ? platform::socket_local_address(conn->socket, address)
                           : platform::socket_peer_address(conn->socket, address);
  if (!known) return false;
  variable(rt, target) = platform::socket_dotted(address);
  return true;
}

// Replaces the variable's own text with its percent-encoded form.
bool cmd_http(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  VarSlot target = 0;
  if (!read_variable(rt, rest, target) || !trim(rest).empty()) return false;
  variable(rt, target) = net::percent_encode(variable(rt, target));
  return true;
}

// Reads five values: address, file, beep flag, user agent and cookie, then the result variable.
// The beep flag must be exactly "0" or "1".
bool cmd_trazdarede(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  std::string address, file, beep, user_agent, cookie;
  VarSlot target = 0;
  if (!read_value(rt, rest, address) || !read_value(rt, rest, file) || !read_value(rt, rest, beep) ||
      !read_value(rt, rest, user_agent) || !read_value(rt, rest, cookie) || !read_variable(rt, rest, target))
    return false;
  if (beep != "0" && beep != "1") return false;
  net::SpokenDownload voice(rt, beep == "1");
  const bool ok = net::http_download(rt, rt.net, {address, file, user_agent, cookie}, voice);
  // The result is "0" on success and "1" on failure, the reverse of OBSERVA's "1" for ready.
  variable(rt, target).assign(1, ok ? '0' : '1');
  return true;
}

}  // namespace cantoria
