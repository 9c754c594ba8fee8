// SEJA (assignment and its built-in functions), DEBUG and RANDOMIZA.
#include <cstdio>
#include <string>

#include "console/console.h"
#include "interpreter/handlers.h"
#include "interpreter/interpreter_runtime.h"
#include "interpreter/scanner.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

std::string two_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

// splitmix64: any state (also 0) is valid, and the sequence from the fixed
// start state is the same in every run until RANDOMIZA.
uint64_t next_random(InterpreterState& st) {
  uint64_t z = (st.random_state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

int hundredths_today(const TimeParts& t) {
  return ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
}

// The words that stand alone as the whole source of SEJA.
bool builtin_word(InterpreterRuntime& rt, const std::string& word, std::string& out) {
  if (word == "PARAMS") {
    out = std::to_string(rt.params.size());
    for (const std::string& p : rt.params) out += ' ' + p;
  } else if (word == "DATA") {
    const DateParts d = get_date_parts(rt);
    out = two_digits(d.day) + "/" + two_digits(d.month) + "/" + std::to_string(d.year);
  } else if (word == "CRLF") {
    out = "\r\n";
  } else if (word == "HORA") {
    const TimeParts t = get_time_parts(rt);
    out = two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second);
  } else if (word == "DIA") {
    static constexpr std::string_view kDays[] = {"Domingo", "Segunda", "Terça"_cp, "Quarta",
                                                 "Quinta",  "Sexta",   "Sábado"_cp};
    const int day = get_date_parts(rt).day_of_week;
    out = day >= 0 && day < 7 ? kDays[day] : "";
  } else if (word == "TEMPO") {
    // Counts across midnight for up to a week.
    const int day = get_date_parts(rt).day_of_week;
    const TimeParts t = get_time_parts(rt);
    int days = day - rt.interp.start_day;
    if (days < 0) days += 7;
    out =
        std::to_string(static_cast<int64_t>(days) * 24 * 360000 + hundredths_today(t) - rt.interp.start_time);
  } else {
    return false;
  }
  return true;
}

// PALAVRA: words are separated by blanks; leading blanks make an empty first
// word, later runs of blanks are skipped.
std::string nth_word(int32_t n, std::string_view text) {
  for (int32_t i = 1; i < n && !text.empty(); ++i) {
    const size_t blank = text.find(' ');
    text = blank == std::string_view::npos ? std::string_view() : trim(text.substr(blank + 1));
  }
  const size_t blank = text.find(' ');
  return std::string(blank == std::string_view::npos ? text : text.substr(0, blank));
}

// CHR: "#65" -> "A", "100#13" -> CR; extended keys ("#0#59") and anything
// malformed give the empty text.
std::string char_from_code_text(std::string_view t) {
  if (t.size() > 4 && t[3] == '#') {
    for (int i = 0; i < 3; ++i)
      if (t[i] != '0' && t[i] != '1') return "";
    t.remove_prefix(3);
  }
  if (t.empty() || t[0] != '#') return "";
  t.remove_prefix(1);
  if (!t.empty() && t[0] == '0') return "";
  int32_t code;
  if (!to_integer(t, code)) return "";
  return std::string(1, static_cast<char>(code & 0xFF));
}

enum class Function { Tamanho, Maiusc, Trim, Pos, Rand, Palavra, Chr, Asc };
struct FunctionWord {
  std::string_view word;  // with the blank that must follow it
  Function function;
  int arguments;
};
constexpr FunctionWord kFunctions[] = {
    {"TAMANHO ", Function::Tamanho, 1}, {"MAIUSC ", Function::Maiusc, 1}, {"TRIM ", Function::Trim, 1},
    {"POS ", Function::Pos, 2},         {"RAND ", Function::Rand, 1},     {"PALAVRA ", Function::Palavra, 2},
    {"CHR ", Function::Chr, 1},         {"ASC ", Function::Asc, 1},
};

bool apply_function(InterpreterRuntime& rt, Function f, const std::string& a, const std::string& b,
                    std::string& out) {
  switch (f) {
    case Function::Tamanho:
      out = std::to_string(a.size());
      return true;
    case Function::Maiusc:
      out = to_upper(a);
      return true;
    case Function::Trim:
      out = std::string(trim(a));
      return true;
    case Function::Pos: {
      const size_t at = a.empty() ? std::string::npos : b.find(a);
      out = at == std::string::npos ? "0" : std::to_string(at + 1);
      return true;
    }
    case Function::Rand: {
      int32_t n;
      if (!to_integer(a, n)) return false;
      // A limit of 0 or below has no number in range: "0", as for 0.
      out = n <= 0 ? "0" : std::to_string(next_random(rt.interp) % static_cast<uint64_t>(n));
      return true;
    }
    case Function::Palavra: {
      int32_t n;
      if (!to_integer(a, n) || n < 1) return false;
      out = nth_word(n, b);
      return true;
    }
    case Function::Chr:
      out = char_from_code_text(a);
      return true;
    case Function::Asc:
      out = a.size() == 1 ? "#" + std::to_string(static_cast<unsigned char>(a[0])) : "";
      return true;
  }
  return false;
}

}  // namespace

bool cmd_seja(InterpreterRuntime& rt, std::string_view args) {
  VarSlot target;
  if (!read_variable(rt, args, target) || args.empty()) return false;
  if (args[0] == '=') args = trim(args.substr(1));
  if (args.empty()) return false;

  std::string result;
  // Short sources only: a builtin word is at most six characters.
  if (args.size() <= 6 && builtin_word(rt, to_upper(args), result)) {
    variable(rt, target) = std::move(result);
    return true;
  }
  // Every function word starts with a letter; most sources do not.
  const char first = to_upper_char(args[0]);
  const bool may_be_function = first >= 'A' && first <= 'Z';
  for (const FunctionWord& f : kFunctions) {
    if (!may_be_function) break;
    std::string_view rest = args;
    if (!read_keyword(rest, f.word)) continue;
    std::string a, b;
    if (!read_value(rt, rest, a)) return false;
    if (f.arguments == 2 && !read_value(rt, rest, b)) return false;
    if (!rest.empty() || !apply_function(rt, f.function, a, b, result)) return false;
    variable(rt, target) = std::move(result);
    return true;
  }
  if (!read_value(rt, args, result) || !args.empty()) return false;
  variable(rt, target) = std::move(result);
  return true;
}

bool cmd_debug(InterpreterRuntime& rt, std::string_view args) {
  if (args == "-" || (!args.empty() && args[0] == 'N')) {
    rt.interp.debug_flag = false;
    write_line_and_speak(rt, "Debug desligado");
  } else {
    rt.interp.debug_flag = true;
    write_line_and_speak(rt, "Debug ligado");
  }
  return true;
}

bool cmd_randomiza(InterpreterRuntime& rt, std::string_view args) {
  if (!args.empty()) return false;
  const DateParts d = get_date_parts(rt);
  const TimeParts t = get_time_parts(rt);
  uint64_t seed =
      (static_cast<uint64_t>(d.year) * 400 + d.month * 31 + d.day) * 8640000ULL + hundredths_today(t);
  seed ^= rt.platform->clock->now_ms() << 20;
  rt.interp.random_state = seed;
  return true;
}

}  // namespace cantoria
