#include "automation/command_line.h"

#include "text/cp1252.h"

namespace cantoria {
namespace {

bool is_separator(char c) {
  return c == ' ' || c == '\t';
}

// One argument from text[i], by the backslash-and-quote rules.
std::string take_argument(std::string_view text, size_t& i) {
  std::string arg;
  bool quoted = false;
  while (i < text.size()) {
    const char c = text[i];
    if (!quoted && is_separator(c)) break;
    if (c == '\\') {
      size_t n = 0;
      while (i < text.size() && text[i] == '\\') ++n, ++i;
      if (i < text.size() && text[i] == '"') {
        arg.append(n / 2, '\\');
        if (n % 2) {
          arg += '"';
          ++i;
        }
      } else {
        arg.append(n, '\\');
      }
      continue;
    }
    if (c == '"') {
      if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
        arg += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    arg += c;
    ++i;
  }
  return arg;
}

}  // namespace

std::vector<std::string> split_windows_arguments(std::string_view text) {
  std::vector<std::string> args;
  size_t i = 0;
  for (;;) {
    while (i < text.size() && is_separator(text[i])) ++i;
    if (i >= text.size()) break;
    args.push_back(take_argument(text, i));
  }
  return args;
}

std::vector<std::string> split_windows_command_line(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && is_separator(line[i])) ++i;
  if (i >= line.size()) return {};
  std::string program;
  if (line[i] == '"') {
    const size_t close = line.find('"', i + 1);
    program = std::string(
        line.substr(i + 1, close == std::string_view::npos ? std::string_view::npos : close - i - 1));
    i = close == std::string_view::npos ? line.size() : close + 1;
  } else {
    const size_t start = i;
    while (i < line.size() && !is_separator(line[i])) ++i;
    program = std::string(line.substr(start, i - start));
  }
  std::vector<std::string> args{program};
  for (std::string& a : split_windows_arguments(line.substr(i))) args.push_back(std::move(a));
  return args;
}

ProgramCall split_program_and_parameters(std::string_view value) {
  ProgramCall call;
  if (!value.empty() && value[0] == '"') {
    value.remove_prefix(1);
    const size_t close = value.find('"');
    if (close == std::string_view::npos) {
      call.program = std::string(value);
      return call;
    }
    call.program = std::string(value.substr(0, close));
    call.parameters = std::string(text::trim(value.substr(close + 1)));
    return call;
  }
  const size_t blank = value.find(' ');
  if (blank == std::string_view::npos) {
    call.program = std::string(value);
    return call;
  }
  call.program = std::string(value.substr(0, blank));
  call.parameters = std::string(value.substr(blank + 1));
  return call;
}

bool is_web_address(std::string_view text) {
  text = text::trim(text);
  const size_t scheme = text.find("://");
  if (scheme != std::string_view::npos && scheme > 0) {
    for (size_t i = 0; i < scheme; ++i) {
      const char c = text[i];
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '+' || c == '-' || c == '.';
      if (!ok) return false;
    }
    return true;
  }
  const std::string lower = text::lower_1252(text.substr(0, 7));
  return lower.rfind("www.", 0) == 0 || lower.rfind("mailto:", 0) == 0;
}

}  // namespace cantoria
