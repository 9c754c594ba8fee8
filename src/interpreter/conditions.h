// Conditions of SE and ENQUANTO: [NÃO] left operator right.
#pragma once

#include <string>
#include <string_view>

namespace cantoria {

struct InterpreterRuntime;

struct ConditionResult {
  bool parsed = false;
  bool holds = false;
  std::string_view rest;  // trimmed text after the condition
};

ConditionResult evaluate_condition(InterpreterRuntime& rt, std::string_view text);

// Orders two operands as =, <>, <, >, <=, >= and EM compare them: <0, 0 or
// >0 by the character codes of their comparison forms, a prefix being the
// smaller (a digit string longer than 21 characters is above every shorter one).
int compare_operands(std::string_view a, std::string_view b);
// The comparison form: upper case; a text of digits only (also the empty
// text) zero-filled to 21 characters, so that numbers compare in numeric order.
std::string comparison_form(std::string_view text);

}  // namespace cantoria
