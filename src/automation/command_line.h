// Command lines as scripts write them, for Windows programs: one text that
// the started program splits itself. Here they become argument lists, so a
// program is started directly and no shell ever reads the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cantoria {

// The rules of the Windows C runtime: blanks and tabs separate arguments
// outside double quotes; a double quote opens or closes quoting (two inside
// quotes give one literal quote); 2n backslashes before a quote give n
// backslashes and the quote acts, 2n+1 give n and a literal quote;
// backslashes elsewhere are themselves. The first argument (the program)
// is taken plainly: up to the closing quote when it starts with one, else
// up to the first blank. Texts stay in their encoding.
std::vector<std::string> split_windows_command_line(std::string_view line);
// The same rules for the arguments after a program, as a whole line of them.
std::vector<std::string> split_windows_arguments(std::string_view text);

// EXECUTA's split of its value: a value starting with a double quote names
// the program up to the next quote, the rest (trimmed) being the
// parameters; otherwise the program runs to the first blank and the
// parameters are everything after that blank, untrimmed.
struct ProgramCall {
  std::string program;
  std::string parameters;
};
ProgramCall split_program_and_parameters(std::string_view value);

// Whether the text is something a browser or mail program opens rather than
// a file: "http://...", "www.example.com", "mailto:...".
bool is_web_address(std::string_view text);

}  // namespace cantoria
