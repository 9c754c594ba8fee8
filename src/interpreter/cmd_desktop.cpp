// Commands that reach the desktop around the console: the clipboard.

#include <string>

#include "console/console.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"

namespace cantoria {
namespace {

// What TRANSFERE moves at most, either way (the clipboard buffer's size).
constexpr size_t kClipboardPutLimit = 1024;
constexpr int kClipboardGetCapacity = 1024;  // 1023 characters and the end

}  // namespace

// TRANSFERE DE v: v's text to the clipboard; TRANSFERE PARA v: the
// clipboard's text into v (empty when it holds no text).
bool cmd_transfere(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = trim(args);
  bool to_clipboard;
  if (read_keyword(rest, "DE ")) {
    to_clipboard = true;
  } else if (read_keyword(rest, "PARA ")) {
    to_clipboard = false;
  } else {
    return false;
  }
  VarSlot slot;
  if (!read_variable(rt, rest, slot) || !rest.empty()) return false;
  if (to_clipboard) {
    const std::string& text = variable(rt, slot);
    clipboard_put_text(rt, std::string_view(text).substr(0, kClipboardPutLimit));
  } else {
    variable(rt, slot) = clipboard_get_text(rt, kClipboardGetCapacity);
  }
  return true;
}

}  // namespace cantoria
