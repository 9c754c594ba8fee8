// What every program built on the runtime shares: the command-line options
// of a run (backend, scripted keys, the files written at the end, another
// Sonara.ini) and the run itself, from module start-up to the exit status.
// The cantoria runner reads its script from a file; a program with a script
// built in hands over its own lines.
//
//   PROGRAM [--headless | --terminal] [--fast-clock] [--keys TEXT | --keys-file FILE]
//           [--screen FILE] [--transcript FILE] [--config FILE] [SCRIPT] [PARAM...]
//
// Exit status: 0 normal end, 1 a command failed, 2 the program's own errors
// (bad options, unreadable files), 3 the program waited for a key after the
// scripted keys ran out.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/build_variant.h"
#include "runtime/runtime.h"

namespace cantoria {

inline constexpr int kExitLaunchError = 2;
inline constexpr int kExitKeysRanOut = 3;

struct LaunchOptions {
  bool headless = false;
  bool terminal = false;  // the terminal even when a display is reachable
  bool fast_clock = false;
  bool keys_given = false;
  std::string keys;  // notation, UTF-8 or Windows-1252
  std::string keys_file;
  std::string screen_file;
  std::string transcript_file;
  std::string config_file;
  std::string script;               // only for a program that reads one
  std::vector<std::string> params;  // as given (UTF-8 from the system)
};

struct LaunchProgram {
  std::string_view name;              // for messages and the script's program name
  bool reads_script = false;          // the first argument after the options names it
  BuildVariant variant = kFullBuild;  // set in the runtime before any module starts
};

// Options come first; the script's name (when the program reads one) ends
// them and the rest are parameters, whatever they look like. False after a
// message on standard error; help is set for --help.
bool parse_launch_arguments(const LaunchProgram& program, int argc, char** argv, LaunchOptions& options,
                            bool& help);
void print_launch_usage(const LaunchProgram& program, std::FILE* out);
// parse_launch_arguments with what every main does about it: the usage on a
// bad command line (exit_status kExitLaunchError) or for --help (0). False
// when the program should end now with exit_status.
bool read_launch_command_line(const LaunchProgram& program, int argc, char** argv, LaunchOptions& options,
                              int& exit_status);

// A message of the program (Windows-1252) on standard error, as UTF-8.
void launch_complain(const LaunchProgram& program, const std::string& message_cp1252);

// Reads a script file: one line per physical line (CR LF or LF), UTF-8 or
// Windows-1252, at most the store's size. False after a message.
bool load_script_file(const LaunchProgram& program, const std::string& path, std::vector<std::string>& lines);

// Gives the script's lines once the runtime exists (so they may depend on
// its settings); false ends the launch with kExitLaunchError.
using ScriptSource = std::function<bool(Runtime& rt, std::vector<std::string>& lines)>;

// Chooses the backend, starts the modules, runs the lines and ends the
// program; returns its exit status.
int launch(const LaunchProgram& program, const LaunchOptions& options, const char* argv0,
           const ScriptSource& script);

// The whole of a runner's main: the command line, the script file, the run.
int run_script_file_program(const LaunchProgram& program, int argc, char** argv);

}  // namespace cantoria
