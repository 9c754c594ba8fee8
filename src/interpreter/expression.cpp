// expression = term { ("+" | "-") term }
// term       = factor { ("*" | "/") factor }
// factor     = number | variable | "(" expression ")" | "-" factor
// Blanks may stand before every token. Operators of equal rank apply from
// left to right; "/" truncates toward zero.
#include "interpreter/expression.h"

#include <limits>
#include <string>

#include "interpreter/scanner.h"
#include "interpreter/interpreter_runtime.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// Overflow wraps around modulo 2^32 (two's complement) instead of being
// undefined: the computation is done on unsigned 32-bit values.
int32_t wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrap_sub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t wrap_mul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

struct Parser {
  InterpreterRuntime& rt;
  std::string_view text;
  int depth = 0;

  void skip_blanks() {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  }
  // The next token's first character, after blanks; 0 at the end.
  char peek() {
    skip_blanks();
    return text.empty() ? '\0' : text.front();
  }

  bool expression(int32_t& value) {
    if (!term(value)) return false;
    for (;;) {
      const char op = peek();
      if (op != '+' && op != '-') return true;
      text.remove_prefix(1);
      int32_t right;
      if (!term(right)) return false;
      value = op == '+' ? wrap_add(value, right) : wrap_sub(value, right);
    }
  }

  bool term(int32_t& value) {
    if (!factor(value)) return false;
    for (;;) {
      const char op = peek();
      if (op != '*' && op != '/') return true;
      text.remove_prefix(1);
      int32_t right;
      if (!factor(right)) return false;
      if (op == '*') {
        value = wrap_mul(value, right);
      } else if (right == 0) {
        if (!rt.interp.scanning_markers) write_line_and_speak(rt, "Divisão por zero"_cp);
        return false;
      } else if (value == std::numeric_limits<int32_t>::min() && right == -1) {
        value = std::numeric_limits<int32_t>::min();  // the one quotient that wraps
      } else {
        value /= right;
      }
    }
  }

  bool factor(int32_t& value) {
    if (++depth > kMaxExpressionDepth) return false;
    const bool ok = factor_inner(value);
    --depth;
    return ok;
  }

  bool factor_inner(int32_t& value) {
    const char c = peek();
    if (c == '-') {
      text.remove_prefix(1);
      if (!factor(value)) return false;
      value = wrap_sub(0, value);
      return true;
    }
    if (c == '(') {
      text.remove_prefix(1);
      if (!expression(value) || peek() != ')') return false;
      text.remove_prefix(1);
      return true;
    }
    if (is_digit(c)) {
      size_t n = 0;
      while (n < text.size() && is_digit(text[n])) ++n;
      const bool fits = to_integer(text.substr(0, n), value);
      text.remove_prefix(n);
      return fits;
    }
    if (c == '$') {
      text.remove_prefix(1);
      const std::string_view name = take_name(text);
      VarSlot slot;
      if (name.empty() || !named_variable_slot(rt, name, slot)) return false;
      return to_integer(variable(rt, slot), value);
    }
    if (is_ascii_letter(c)) {
      text.remove_prefix(1);
      return to_integer(variable(rt, to_upper_char(c) - 'A'), value);
    }
    return false;
  }
};

}  // namespace

bool evaluate_expression(InterpreterRuntime& rt, std::string_view& text, int32_t& result) {
  Parser parser{rt, text};
  int32_t value;
  if (!parser.expression(value)) return false;
  parser.skip_blanks();
  text = parser.text;
  result = value;
  return true;
}

}  // namespace cantoria
