// One script line to one command call: execute_line with its restricted
// form, and the table of command words.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "interpreter/handlers.h"

namespace cantoria {

struct InterpreterRuntime;

// What a command is besides its word and handler.
using CommandFlags = uint8_t;
// Pairs with other lines (REPETE ... FIM), so it cannot run inside a one-line
// SE or CMD.
inline constexpr CommandFlags kBlockWord = 1 << 0;

struct CommandEntry {
  std::string_view word;             // upper case, Windows-1252
  CommandHandler handler = nullptr;
  CommandFlags flags = 0;
};

// Runs one line. Empty lines, comments ('*') and label lines ('@', also
// indented) succeed without touching error_flag. Restricted (one-line SE,
// CMD): the block words (REPETE, ENQUANTO, SENAO, SENÃO, FIM) are refused.
// Sets error_flag to the opposite of the result of a dispatched command.
bool execute_line(InterpreterRuntime& rt, std::string_view line, bool restricted = false);

// Runs stored line `number` as execute_line would (not restricted), keeping
// what it finds of the line for the next time the line runs.
bool execute_stored_line(InterpreterRuntime& rt, int number);

// Looks the command word up (upper-cased) and calls its handler with the
// trimmed argument text; an unknown word says "Comando inválido: WORD".
bool dispatch_command(InterpreterRuntime& rt, std::string_view word, std::string_view args);

// Every command word in table order (accented forms next to their plain ones).
std::span<const CommandEntry> command_table();

// One-line SE inside one-line SE (or CMD) deeper than this fails, so that a
// pathological line cannot exhaust the stack.
inline constexpr int kMaxRestrictedDepth = 64;

}  // namespace cantoria
