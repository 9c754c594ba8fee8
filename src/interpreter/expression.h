// Arithmetic inside the parentheses of a value: 32-bit signed integers with
// + - * / and unary minus, over numbers and variables.
#pragma once

#include <cstdint>
#include <string_view>

namespace cantoria {

struct InterpreterRuntime;

// Parses and evaluates the expression at the front of text. On success text
// is left at the first token that could not continue the expression (blanks
// before it skipped). Fails on a missing operand, an invalid token, a
// variable that is not a number, a literal beyond the 32-bit range, nesting
// deeper than kMaxExpressionDepth, and division by zero (which also says
// "Divisão por zero"). Results wrap around modulo 2^32.
bool evaluate_expression(InterpreterRuntime& rt, std::string_view& text, int32_t& result);

inline constexpr int kMaxExpressionDepth = 200;

}  // namespace cantoria
