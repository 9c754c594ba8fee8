// Starting other programs, telling whether one runs, and reading what a
// captured one wrote.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "automation/automation_state.h"

namespace cantoria {

struct FormsRuntime;
struct ConfigState;

enum class LaunchMode {
  shown_awaited,  // started, then wait until the user is back in the console
  shown,
  hidden,
  captured,  // hidden, its standard streams connected to us
};

// By the count of '&' that ended the line: none, 1 (or 4 and more), 2, 3.
LaunchMode launch_mode_for(int ampersands);

// Everything EXECUTA does after reading its value: the split into program
// and parameters, the wait for speech, the launch in the mode, and for the
// awaited mode the wait for the user's return (which runs even when the
// launch failed). True when the program started.
bool execute_program(FormsRuntime& rt, AutomationState& st, std::string_view value, LaunchMode mode);

// The "open" of a program, document or web address: addresses, and files
// that are not programs, go to the desktop's opener (xdg-open); programs
// start directly with the parameters split by the Windows rules. Nothing
// is waited for; ended programs are collected later.
bool launch_program(FormsRuntime& rt, AutomationState& st, std::string_view program,
                    std::string_view parameters);

// Replaces the captured program (our ends of the earlier one's streams are
// closed) with the command line started hidden, its three streams piped.
bool start_captured_program(FormsRuntime& rt, AutomationState& st, std::string_view command_line);

// What the captured program wrote since the last call, without waiting:
// output, CR LF, errors when there was output; errors alone otherwise; a
// non-empty result ends with CR LF. At most 65 535 bytes of each stream per
// call; the rest waits for the next. UTF-8 output becomes Windows-1252.
std::string read_captured_output(AutomationState& st);

// Waits, pumping, for a program just started to take the foreground, then
// for the user to come back to the console window, then the pause of
// TEMPOESPERAPROGVOLTAR. Without a window system that can say which window
// is in front, returns at once (and says why, once per run).
void wait_for_program_return(FormsRuntime& rt, AutomationState& st);
// The pause after the user is back (SONARA/TEMPOESPERAPROGVOLTAR), in ms.
uint16_t program_return_pause(ConfigState& config);

// Whether a running process has this name (upper/lower case alike, a
// trailing ".exe" of the wanted name ignored, folders of the wanted name
// compared whole).
bool program_running(AutomationState& st, std::string_view name);

// Collects the started programs that have ended, so none stays a zombie.
void collect_ended_programs(AutomationState& st);

// The native argument list of a Windows-style command line: the program
// without ".exe", arguments converted to UTF-8, arguments that are
// Windows paths (a backslash, not a web address) mapped like file names.
std::vector<std::string> native_arguments(FormsRuntime& rt, const std::vector<std::string>& windows_args);

}  // namespace cantoria
