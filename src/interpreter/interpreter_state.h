// Interpreter state: script store, run flags, call stack, variables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace cantoria {

struct CommandEntry;

inline constexpr int kLetterVariables = 26;
inline constexpr int kNamedVariables = 101;
inline constexpr int kVariableSlots = kLetterVariables + kNamedVariables;
inline constexpr int kMaxCallDepth = 20;

// 26 letter variables (slots 0..25) and 101 named ones (26..126). A name's
// slot is its position in `names`, which only grows while the process runs.
struct VariableStore {
  std::array<std::string, kVariableSlots> values;
  std::vector<std::string> names;                   // upper case, in order of first mention
  std::unordered_map<std::string, int> name_slots;  // upper-case name -> slot
};

// Label name (upper case) -> number of the first line that defines it. Built
// on the first jump after lines were added; the store itself stays plain text.
struct LabelIndex {
  bool valid = false;
  std::unordered_map<std::string, int> first_line;
};

// What the run loop learned about a stored line the first time it ran it,
// so that loops do not split and look up the command word on every pass.
struct DecodedLine {
  enum class Kind : uint8_t {
    Unread,   // not run yet since it was stored
    Nothing,  // empty, comment or label
    Command,  // a known word: entry and the trimmed argument text
    Other,    // anything else takes the general path (and its messages)
  };
  Kind kind = Kind::Unread;
  const CommandEntry* entry = nullptr;
  uint32_t args_begin = 0;
  uint32_t args_size = 0;
};

struct InterpreterState {
  // Script store: line n is script_lines[n - 1]; line_count is the highest
  // number added (0 when empty, and again after a run).
  std::vector<std::string> script_lines;
  std::vector<DecodedLine> decoded_lines;  // beside script_lines, same index
  int line_count = 0;

  int current_line = 1;
  bool error_flag = false;
  bool stop_flag = true;  // no script runs until run_script clears it
  bool quiet_end_flag = false;
  std::string last_command_word;

  int call_depth = 0;
  std::array<int, kMaxCallDepth> call_stack{};

  int check_status = 0;
  bool debug_flag = false;

  int start_day = 0;   // day of week 0..6 when the module started
  int start_time = 0;  // hundredths of a second since midnight then

  VariableStore vars;
  uint64_t random_state = 0;
  LabelIndex labels;

  // Nesting of restricted executions (one-line SE, CMD) on the C++ stack.
  int restricted_depth = 0;
  // Set while block markers are scanned: conditions are parsed to recognise
  // nested blocks then, and must not speak their own error messages.
  bool scanning_markers = false;
};

}  // namespace cantoria
