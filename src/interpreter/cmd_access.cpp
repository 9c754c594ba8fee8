// MSAA (the desktop's accessibility events and elements) and SENSOR (the
// contacts on the parallel port).
#include <cstdio>
#include <string>

#include "automation/accessibility.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// Reads a variable name from the front of rest, consuming it, and assigns the text; false when no
// variable follows.
bool store(InterpreterRuntime& rt, std::string_view& rest, std::string_view value) {
  VarSlot slot;
  if (!read_variable(rt, rest, slot)) return false;
  variable(rt, slot).assign(value.data(), value.size());
  return true;
}

bool store_number(InterpreterRuntime& rt, std::string_view& rest, int32_t value) {
  char text[16];
  // Sixteen bytes hold any 32-bit value in decimal, such as "-2147483648" with its terminator.
  const int n = std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
  return store(rt, rest, std::string_view(text, static_cast<size_t>(n)));
}

// Fails when the value cannot be read or is not an integer, and leaves number unchanged then.
bool read_number(InterpreterRuntime& rt, std::string_view& rest, int& number) {
  std::string text;
  int32_t value;
  if (!read_value(rt, rest, text) || !to_integer(text, value)) return false;
  number = value;
  return true;
}

}  // namespace

// Tries each keyword in turn on the trimmed arguments; an unknown keyword or a missing operand
// returns false.
bool cmd_msaa(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  AccessibilityState& st = rt.access;
  if (read_keyword(rest, "MONITORA")) {
    access_monitor_start(st);
    return true;
  }
  if (read_keyword(rest, "FIM")) {
    access_monitor_stop(st);
    return true;
  }
  if (read_keyword(rest, "CHECA")) {
    VarSlot slot;
    if (!read_variable(rt, rest, slot)) return false;
    const bool taken = access_check(rt, st);
    // Stores "1" or "0" from access_check.
    variable(rt, slot).assign(taken ? "1" : "0");
    return true;
  }
  if (read_keyword(rest, "CAPTURA")) {
    int x, y;
    if (!read_number(rt, rest, x) || !read_number(rt, rest, y)) return false;
    access_capture(st, x, y);
    return true;
  }
  if (read_keyword(rest, "AREA")) {
    // Needs four variables, filled with left, top, width and height in that order. A missing one
    // stops with false after the earlier ones are already written.
    const int32_t edges[] = {st.left, st.top, st.width, st.height};
    for (const int32_t edge : edges)
      if (!store_number(rt, rest, edge)) return false;
    return true;
  }
  if (read_keyword(rest, "NOME")) return store(rt, rest, st.name);
  if (read_keyword(rest, "TIPO")) return store(rt, rest, st.role_text);
  if (read_keyword(rest, "ESTADO")) return store(rt, rest, st.state_text);
  if (read_keyword(rest, "VALOR")) return store(rt, rest, st.value);
  // Both the plain and the accented spelling are accepted.
  if (read_keyword(rest, "CODIGO") || read_keyword(rest, "CÓDIGO"_cpv))
    return store_number(rt, rest, st.role);
  return false;
}

bool cmd_sensor(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  // The sensor is read before the variable name is parsed, and its number is stored in that
  // variable.
  const int closed = sensor_read(rt, rt.access);
  return store_number(rt, rest, closed);
}

}  // namespace cantoria
