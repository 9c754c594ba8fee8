// Conditions of SE and ENQUANTO: [NÃO] left operator right.
#pragma once

#include <string>
#include <string_view>

namespace cantoria {

struct Runtime;

struct ConditionResult {
  bool parsed = false;
  bool holds = false;
  std::string_view rest;  // trimmed text after the condition
};

ConditionResult evaluate_condition(Runtime& rt, std::string_view text);

// The form in which operands are compared: upper case; a text of digits only
// (also the empty text) is zero-filled to 21 characters so that numbers
// compare in numeric order.
std::string comparison_form(std::string_view text);
// Orders two comparison forms: <0, 0 or >0. Byte order, except that a digit
// string longer than 21 characters is above every shorter one.
int compare_forms(const std::string& a, const std::string& b);

}  // namespace cantoria
