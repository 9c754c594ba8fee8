// Text, arithmetic and encoding commands. Each changes one variable in place
// (the language has no expressions outside parentheses).
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "interpreter/handlers.h"
#include "interpreter/interpreter.h"
#include "interpreter/mime.h"
#include "interpreter/scanner.h"
#include "interpreter/text_ops.h"
#include "text/encoding.h"
#include "text/readable.h"
#include "interpreter/interpreter_runtime.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

bool fits_int32(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Reads a value that must be a number.
bool read_number(InterpreterRuntime& rt, std::string_view& rest, int32_t& number) {
  std::string text;
  return read_value(rt, rest, text) && to_integer(text, number);
}

// Reads a value, trims it and converts it (COPIA and DELETA positions).
bool read_trimmed_number(InterpreterRuntime& rt, std::string_view& rest, int32_t& number) {
  std::string text;
  return read_value(rt, rest, text) && to_integer(trim(text), number);
}

enum class Arith { subtract, multiply, divide };

// SUBTRAI, MULTIPLICA, DIVIDE: the variable's whole text and the value must
// be numbers. The result is stored before the test for text after the value.
bool arithmetic(InterpreterRuntime& rt, std::string_view args, Arith op) {
  std::string_view rest = args;
  VarSlot slot;
  if (!read_variable(rt, rest, slot) || rest.empty()) return false;
  int32_t left;
  if (!to_integer(variable(rt, slot), left)) return false;
  int32_t right;
  if (!read_number(rt, rest, right)) return false;
  int64_t result;
  switch (op) {
    case Arith::subtract:
      result = int64_t{left} - right;
      break;
    case Arith::multiply:
      result = int64_t{left} * right;
      break;
    case Arith::divide:
      if (right == 0) {
        write_line_and_speak(rt, "Divisão por zero"_cp);
        return false;
      }
      result = int64_t{left} / right;
      break;
  }
  // Out of the 32-bit range: fail and leave the variable as it was, rather
  // than store a number that wrapped around.
  if (!fits_int32(result)) return false;
  variable(rt, slot) = std::to_string(result);
  return rest.empty();
}

// The in-place conversions read a value from the argument and store the
// converted text in the variable that the same argument names.
bool convert_in_place(InterpreterRuntime& rt, std::string_view args, std::string (*convert)(std::string_view)) {
  std::string_view rest = args;
  std::string value;
  if (!read_value(rt, rest, value)) return false;
  const std::string converted = convert(value);
  if (converted.size() > kMaxValueBytes) {
    write_line_and_speak(rt, kValueTooLong);
    return false;
  }
  rest = args;
  VarSlot slot;
  if (!read_variable(rt, rest, slot)) return false;
  variable(rt, slot) = converted;
  return true;
}

std::string ansi_to_utf8(std::string_view text) {
  return cp1252_to_utf8(text);
}
std::string utf8_to_ansi(std::string_view text) {
  return utf8_to_readable_cp1252(text);
}

// CODARQBASE64 / DECODARQBASE64: two names; text after them is ignored.
bool file_codec(InterpreterRuntime& rt, std::string_view args,
                FileCodecResult (*codec)(InterpreterRuntime&, std::string_view, std::string_view)) {
  std::string_view rest = args;
  std::string source, destination;
  if (!read_value(rt, rest, source) || !read_value(rt, rest, destination)) return false;
  switch (codec(rt, source, destination)) {
    case FileCodecResult::ok:
      return true;
    case FileCodecResult::source_missing:
    case FileCodecResult::cannot_create:
      return false;
    case FileCodecResult::io_error:
      write_line_and_speak(rt, "Erro na escrita de arquivo " + destination);
      return false;
    case FileCodecResult::same_file:
      write_line_and_speak(rt, "Origem e destino são o mesmo arquivo: "_cp + destination);
      return false;
    case FileCodecResult::source_not_regular:
      write_line_and_speak(rt, "Não é um arquivo comum: "_cp + source);
      return false;
    case FileCodecResult::target_not_regular:
      write_line_and_speak(rt, "Não é um arquivo comum: "_cp + destination);
      return false;
  }
  return false;
}

}  // namespace

bool cmd_soma(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot slot;
  if (!read_variable(rt, rest, slot) || rest.empty()) return false;
  int32_t addend;
  if (!read_number(rt, rest, addend)) return false;
  std::string& text = variable(rt, slot);
  const size_t split = number_suffix_start(text);
  int32_t base = 0;
  if (split < text.size() && !to_integer(std::string_view(text).substr(split), base)) return false;
  const int64_t sum = int64_t{base} + addend;
  if (!fits_int32(sum)) return false;
  text = text.substr(0, split) + std::to_string(sum);
  return true;
}

bool cmd_subtrai(InterpreterRuntime& rt, std::string_view args) {
  return arithmetic(rt, args, Arith::subtract);
}
bool cmd_multiplica(InterpreterRuntime& rt, std::string_view args) {
  return arithmetic(rt, args, Arith::multiply);
}
bool cmd_divide(InterpreterRuntime& rt, std::string_view args) {
  return arithmetic(rt, args, Arith::divide);
}

bool cmd_concatena(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot slot;
  std::string value;
  if (!read_variable(rt, rest, slot) || !read_value(rt, rest, value) || !rest.empty()) return false;
  std::string& text = variable(rt, slot);
  if (value.size() > kMaxValueBytes - std::min(kMaxValueBytes, text.size())) {
    write_line_and_speak(rt, kValueTooLong);
    return false;
  }
  text += value;
  return true;
}

bool cmd_copia(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot target, source;
  int32_t first, last;
  if (!read_variable(rt, rest, target) || !read_variable(rt, rest, source) ||
      !read_trimmed_number(rt, rest, first) || !read_trimmed_number(rt, rest, last))
    return false;
  variable(rt, target) = substring(variable(rt, source), first, int64_t{last} - first + 1);
  return true;
}

bool cmd_deleta(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot slot;
  int32_t first, count;
  if (!read_variable(rt, rest, slot) || !read_trimmed_number(rt, rest, first) ||
      !read_trimmed_number(rt, rest, count))
    return false;
  delete_range(variable(rt, slot), first, count);
  return true;
}

bool cmd_substitui(InterpreterRuntime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot slot;
  std::string old_text, new_text;
  if (!read_variable(rt, rest, slot) || !read_value(rt, rest, old_text) || !read_value(rt, rest, new_text))
    return false;
  std::string& text = variable(rt, slot);
  std::string replaced;
  if (!replace_from_right(text, old_text, new_text, kMaxValueBytes, replaced)) {
    write_line_and_speak(rt, kValueTooLong);
    return false;
  }
  text = std::move(replaced);
  return true;
}

bool cmd_ansiparautf8(InterpreterRuntime& rt, std::string_view args) {
  return convert_in_place(rt, args, ansi_to_utf8);
}
bool cmd_utf8paraansi(InterpreterRuntime& rt, std::string_view args) {
  return convert_in_place(rt, args, utf8_to_ansi);
}
bool cmd_codbase64(InterpreterRuntime& rt, std::string_view args) {
  return convert_in_place(rt, args, encode_base64_text);
}
bool cmd_decodbase64(InterpreterRuntime& rt, std::string_view args) {
  return convert_in_place(rt, args, decode_base64_text);
}
bool cmd_adquoted(InterpreterRuntime& rt, std::string_view args) {
  return convert_in_place(rt, args, encode_quoted_printable);
}
bool cmd_removequoted(InterpreterRuntime& rt, std::string_view args) {
  return convert_in_place(rt, args, decode_quoted_printable);
}

bool cmd_codarqbase64(InterpreterRuntime& rt, std::string_view args) {
  return file_codec(rt, args, encode_base64_file);
}
bool cmd_decodarqbase64(InterpreterRuntime& rt, std::string_view args) {
  return file_codec(rt, args, decode_base64_file);
}

}  // namespace cantoria
