#include "interpreter/conditions.h"

#include <algorithm>

#include "interpreter/lists.h"
#include "interpreter/scanner.h"
#include "interpreter/interpreter_runtime.h"
#include "text/literal.h"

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
  const int order = compare_operands(left, right);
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

namespace {

// An operand in its comparison form, without building it: `pad` zeros, then
// `text`, upper-cased unless it is a number. Conditions run on every turn of
// a loop, so this spares an allocation per operand.
struct Form {
  size_t pad = 0;
  std::string_view text;
  bool number = false;

  size_t size() const { return pad + text.size(); }
  unsigned char at(size_t i) const {
    if (i < pad) return '0';
    const char c = text[i - pad];
    return static_cast<unsigned char>(number ? c : to_upper_char(c));
  }
};

// Digit-only texts (the empty one too) get twenty zeros in front and keep
// their last 21 characters, so numbers compare in numeric order and the empty
// text (twenty zeros) is not equal to "0". Longer numbers keep their value:
// only surplus leading zeros go.
Form make_form(std::string_view text) {
  Form f;
  f.text = text;
  // Upper-casing changes no digit, so the test can be made on the text as is.
  f.number = all_digits(text);
  if (!f.number) return f;
  if (text.empty()) {
    f.pad = kNumberWidth - 1;
  } else if (text.size() <= kNumberWidth) {
    f.pad = kNumberWidth - text.size();
  } else {
    const size_t zeros = std::min(text.find_first_not_of('0'), text.size() - kNumberWidth);
    f.text = text.substr(zeros);
  }
  return f;
}

}  // namespace

std::string comparison_form(std::string_view text) {
  const Form f = make_form(text);
  std::string out;
  for (size_t i = 0; i < f.size(); ++i) out += static_cast<char>(f.at(i));
  return out;
}

int compare_operands(std::string_view a, std::string_view b) {
  const Form fa = make_form(a), fb = make_form(b);
  if (fa.number && fb.number && fa.size() != fb.size() &&
      (fa.size() > kNumberWidth || fb.size() > kNumberWidth))
    return fa.size() < fb.size() ? -1 : 1;
  const size_t common = std::min(fa.size(), fb.size());
  for (size_t i = 0; i < common; ++i) {
    const unsigned char ca = fa.at(i), cb = fb.at(i);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return fa.size() == fb.size() ? 0 : (fa.size() < fb.size() ? -1 : 1);
}

ConditionResult evaluate_condition(InterpreterRuntime& rt, std::string_view text) {
  ConditionResult result;
  std::string_view rest = trim(text);

  bool negated = false;
  if (rest.size() >= 3) {
    const std::string head = to_upper(rest.substr(0, 3));
    if (head == "NÃO"_cp || head == "NAO") {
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
    for (const std::string& item : *items)
      if (compare_operands(left, item) == 0) {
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
