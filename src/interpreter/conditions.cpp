#include "interpreter/conditions.h"

#include <algorithm>

#include "interpreter/lists.h"
#include "interpreter/scanner.h"
#include "runtime/runtime.h"

namespace cantoria {
namespace {

constexpr size_t kNumberWidth = 21;

bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_digit);
}

enum class Op { Ge, Le, Exact, Ne, Contains, StartsWith, EndsWith, In, Eq, Lt, Gt };

// Recognised in this order, so that ">=" is not taken for ">" and "*=*" not for "*=".
struct OpSpelling {
  std::string_view text;
  Op op;
};
constexpr OpSpelling kOperators[] = {
    {">=", Op::Ge},        {"<=", Op::Le},         {"==", Op::Exact},    {"<>", Op::Ne},
    {"*=*", Op::Contains}, {"=*", Op::StartsWith}, {"*=", Op::EndsWith}, {"EM", Op::In},
    {"=", Op::Eq},         {"<", Op::Lt},          {">", Op::Gt},
};

bool take_operator(std::string_view& rest, Op& op) {
  for (const OpSpelling& o : kOperators) {
    if (rest.size() < o.text.size()) continue;
    bool match = true;
    for (size_t i = 0; i < o.text.size() && match; ++i) match = to_upper_char(rest[i]) == o.text[i];
    if (match) {
      op = o.op;
      rest = trim(rest.substr(o.text.size()));
      return true;
    }
  }
  return false;
}

bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool compare(Op op, const std::string& left, const std::string& right) {
  switch (op) {
    case Op::Exact:
      return left == right;
    case Op::Contains:
      return !right.empty() && left.find(right) != std::string::npos;
    case Op::StartsWith:
      return !right.empty() && left.starts_with(right);
    case Op::EndsWith:
      return !right.empty() && ends_with(left, right);
    default:
      break;
  }
  const int order = compare_forms(comparison_form(left), comparison_form(right));
  switch (op) {
    case Op::Ge:
      return order >= 0;
    case Op::Le:
      return order <= 0;
    case Op::Ne:
      return order != 0;
    case Op::Eq:
      return order == 0;
    case Op::Lt:
      return order < 0;
    case Op::Gt:
      return order > 0;
    default:
      return false;
  }
}

}  // namespace

std::string comparison_form(std::string_view text) {
  std::string form = to_upper(text);
  if (!all_digits(form)) return form;
  if (form.size() > kNumberWidth) {
    // Longer numbers keep their value: only surplus leading zeros go.
    const size_t zeros = std::min(form.find_first_not_of('0'), form.size() - kNumberWidth);
    return form.substr(zeros);
  }
  // Twenty zeros in front, then the last 21 characters: the empty text stays
  // twenty zeros, so it is not equal to "0".
  std::string padded = std::string(kNumberWidth - 1, '0') + form;
  if (padded.size() > kNumberWidth) padded.erase(0, padded.size() - kNumberWidth);
  return padded;
}

int compare_forms(const std::string& a, const std::string& b) {
  if (a.size() != b.size() && (a.size() > kNumberWidth || b.size() > kNumberWidth) && all_digits(a) &&
      all_digits(b))
    return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

ConditionResult evaluate_condition(Runtime& rt, std::string_view text) {
  ConditionResult result;
  std::string_view rest = trim(text);

  bool negated = false;
  if (rest.size() >= 3) {
    const std::string head = to_upper(rest.substr(0, 3));
    if (head == "NÃO" || head == "NAO") {
      negated = true;
      rest = trim(rest.substr(3));
      if (rest.empty()) return result;
    }
  }

  std::string left;
  if (!read_value(rt, rest, left) || rest.empty()) return result;
  Op op;
  if (!take_operator(rest, op) || rest.empty()) return result;

  bool holds = false;
  if (op == Op::In) {
    std::string name;
    if (!read_list_name(rest, name)) return result;
    const std::vector<std::string>* items = find_list(rt, name);
    if (!items) return result;
    const std::string wanted = comparison_form(left);
    for (const std::string& item : *items)
      if (compare_forms(wanted, comparison_form(item)) == 0) {
        holds = true;
        break;
      }
  } else {
    std::string right;
    if (!read_value(rt, rest, right)) return result;
    holds = compare(op, left, right);
  }

  result.parsed = true;
  result.holds = holds != negated;
  result.rest = rest;
  return result;
}

}  // namespace cantoria
