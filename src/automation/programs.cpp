/*
 * Starts other programs from Windows-style script commands and keeps track of them in the
 * automation state. Program names and arguments are turned into native paths or UTF-8, then
 * spawned with discarded streams and remembered with their base names, or, for web addresses and
 * documents, handed to the desktop's opener. One captured program at a time runs with piped
 * streams whose output is read in chunks, holding back UTF-8 characters split by a read and
 * turning the rest into Windows-1252. Ended children are reaped at each launch or query, and the
 * destructor detaches those still running.
 */
#include "automation/programs.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "automation/command_line.h"
#include "config/config.h"
#include "config/script_files.h"
#include "console/console.h"
#include "forms/forms_runtime.h"
#include "platform/filesystem.h"
#include "speech/front_end.h"
#include "text/cp1252.h"
#include "text/encoding.h"
#include "text/readable.h"
#include "text/literal.h"

namespace cantoria {
namespace {

constexpr size_t kPipeReadMax = 65535;

// Only ASCII letters change; bytes from 128 up are left alone.
std::string upper_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return out;
}

// Longer than four characters, so ".exe" alone does not count.
bool ends_with_exe(std::string_view name) {
  return name.size() > 4 && upper_ascii(name.substr(name.size() - 4)) == ".EXE";
}

// Windows programs are named with ".exe"; their Linux namesakes are not.
std::string program_path(FormsRuntime& rt, std::string_view program) {
  // A name with a backslash or colon is a Windows path; when the native path does not exist,
  // ".exe" is dropped and that path returned unchecked. Example: C:\prog\x.exe becomes the native
  // x.exe, or x without it.
  if (program.find('\\') != std::string_view::npos || program.find(':') != std::string_view::npos) {
    std::string native = to_native_path(rt.config, program);
    if (!platform::path_exists(native) && ends_with_exe(native)) native.resize(native.size() - 4);
    return native;
  }
  std::string name = cp1252_to_utf8(program);
  if (name.find('/') != std::string::npos) return name;
  // Windows looks in the current folder before the search path.
  if (platform::is_file(name)) return "./" + name;
  if (ends_with_exe(name)) {
    name.resize(name.size() - 4);
    if (platform::is_file(name)) return "./" + name;
  }
  // A bare name left for the search path, still with any ".exe" it had.
  return name;
}

bool spawn_and_keep(AutomationState& st, std::vector<std::string> argv) {
  platform::SpawnRequest request;
  request.argv = std::move(argv);
  request.input = platform::ChildStream::discard;
  request.output = platform::ChildStream::discard;
  request.errors = platform::ChildStream::discard;
  platform::ChildProcess child;
  if (!platform::spawn_process(request, child)) return false;
  const std::string& program = request.argv.front();
  // Base name after the last "/"; with no slash, rfind gives npos and npos + 1 wraps to 0, keeping
  // the whole name.
  st.started.push_back({std::move(child), program.substr(program.rfind('/') + 1)});
  return true;
}

bool open_with_desktop(AutomationState& st, const std::string& target) {
  platform::ChildProcess child;
  if (!platform::shell_open(target, child)) return false;
  // Only an opener still running is kept, so it can be reaped later.
  if (child.running()) st.started.push_back({std::move(child), "xdg-open"});
  return true;
}

// A read of one stream, cut at a zero byte as C text would be; UTF-8 (the
// language of Linux programs) becomes Windows-1252, other bytes stay as
// they came.
std::string read_stream(platform::ChildProcess& child, platform::StdStream stream, std::string& pending) {
  if (!child.is_open(stream)) return {};
  // Bytes held back by the previous read come first, so a split character is rejoined.
  std::string raw = std::move(pending);
  pending.clear();
  const size_t held = raw.size();
  raw.resize(held + kPipeReadMax);
  const platform::IoResult r = child.read(stream, raw.data() + held, kPipeReadMax);
  // Only a completed read adds bytes; any other status adds none.
  raw.resize(held + (r.status == platform::IoResult::done ? r.bytes : 0));
  // An ended or failed stream is closed here, which decides below whether a held tail is kept or
  // returned.
  if (r.status == platform::IoResult::ended || r.status == platform::IoResult::failed) child.close(stream);
  if (raw.empty()) return {};
  // The zero cut also applies to held-back bytes.
  raw.resize(::strnlen(raw.data(), raw.size()));
  // Hold back a character the read cut in two.
  size_t cut = raw.size();
  // Scans back past up to three continuation bytes to the lead byte. Example: a read ending E2 82
  // finds E2 at back 2; it needs 3 bytes, more than 2, so cut leaves those two out. An ASCII last
  // byte stops the scan at once.
  for (size_t back = 1; back <= 3 && back <= raw.size(); ++back) {
    const unsigned char c = static_cast<unsigned char>(raw[raw.size() - back]);
    if ((c & 0xC0) == 0x80) continue;
    if (c >= 0xC0) {
      const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
      if (need > back) cut = raw.size() - back;
    }
    break;
  }
  const std::string_view whole(raw.data(), cut);
  // Text that is not UTF-8 comes back raw, held tail included, with nothing kept pending.
  if (!is_valid_utf8(whole)) return raw;
  // While the stream is open, the split tail waits for the next read; once closed it is appended
  // raw, since no more bytes can complete it.
  if (child.is_open(stream)) pending = raw.substr(cut);
  std::string text = utf8_to_readable_cp1252(whole);
  if (!child.is_open(stream)) text += raw.substr(cut);
  return text;
}

}  // namespace

LaunchMode launch_mode_for(int ampersands) {
  // 0 waits for the user's return; 1, 4 or more, and negative counts all map to shown.
  switch (ampersands) {
    case 0:
      return LaunchMode::shown_awaited;
    case 2:
      return LaunchMode::hidden;
    case 3:
      return LaunchMode::captured;
    default:
      return LaunchMode::shown;
  }
}

std::vector<std::string> native_arguments(FormsRuntime& rt, const std::vector<std::string>& windows_args) {
  std::vector<std::string> argv;
  for (size_t i = 0; i < windows_args.size(); ++i) {
    const std::string& a = windows_args[i];
    // Only the first word is a program name; later words with a backslash that are not web
    // addresses become native paths, all others just UTF-8.
    if (i == 0)
      argv.push_back(program_path(rt, a));
    else if (a.find('\\') != std::string::npos && !is_web_address(a))
      argv.push_back(to_native_path(rt.config, a));
    else
      argv.push_back(cp1252_to_utf8(a));
  }
  return argv;
}

void collect_ended_programs(AutomationState& st) {
  std::erase_if(st.started, [](StartedProgram& p) {
    // Ended children are released and dropped; running ones stay.
    if (!p.child.try_reap()) return false;
    p.child.release();
    return true;
  });
  // The captured child is reaped but kept, since its streams may still hold output to read.
  st.captured.child.try_reap();
}

bool launch_program(FormsRuntime& rt, AutomationState& st, std::string_view program,
                    std::string_view parameters) {
  collect_ended_programs(st);
  const std::string_view target = text::trim(program);
  if (target.empty()) return false;
  if (is_web_address(target)) {
    // The desktop's opener takes a name without a scheme for a file.
    std::string address(target);
    if (upper_ascii(address.substr(0, 4)) == "WWW.") address.insert(0, "http://");
    return open_with_desktop(st, cp1252_to_utf8(address));
  }
  std::vector<std::string> windows_args{std::string(target)};
  for (std::string& a : split_windows_arguments(parameters)) windows_args.push_back(std::move(a));
  std::vector<std::string> argv = native_arguments(rt, windows_args);
  const std::string path = argv.front();
  // Speech said while the arguments were read is heard out before the
  // program takes the sound device.
  if (rt.config.variant.launcher_reduced_waits) wait_while_speaking(rt);
  if (spawn_and_keep(st, std::move(argv))) return true;
  // Not a program: a document or folder the desktop opens with its own.
  const std::string document = to_native_path(rt.config, target);
  if (platform::path_exists(document)) return open_with_desktop(st, document);
  return false;
}

bool start_captured_program(FormsRuntime& rt, AutomationState& st, std::string_view command_line) {
  CapturedProgram& cap = st.captured;
  // The earlier program's streams are let go; if it still runs it is only
  // collected when it ends.
  for (auto s : {platform::StdStream::input, platform::StdStream::output, platform::StdStream::errors})
    cap.child.close(s);
  // A still-running earlier program moves to the started list under its name, so it is reaped once
  // it ends.
  if (cap.child.running()) st.started.push_back({std::move(cap.child), std::move(cap.name)});
  // Resetting also empties both pending buffers.
  cap = CapturedProgram{};
  collect_ended_programs(st);

  const std::vector<std::string> windows_args = split_windows_command_line(command_line);
  // An empty command or an empty first word starts nothing.
  if (windows_args.empty() || windows_args.front().empty()) return false;
  platform::SpawnRequest request;
  request.argv = native_arguments(rt, windows_args);
  request.input = platform::ChildStream::pipe;
  request.output = platform::ChildStream::pipe;
  request.errors = platform::ChildStream::pipe;
  const std::string& program = request.argv.front();
  // The name is set before spawning and stays even when the spawn fails.
  cap.name = program.substr(program.rfind('/') + 1);
  return platform::spawn_process(request, cap.child);
}

std::string read_captured_output(AutomationState& st) {
  CapturedProgram& cap = st.captured;
  // Output uses pending slot 0 and errors slot 1, so each stream keeps its own split character.
  std::string text = read_stream(cap.child, platform::StdStream::output, cap.pending[0]);
  const std::string errors = read_stream(cap.child, platform::StdStream::errors, cap.pending[1]);
  cap.child.try_reap();
  // Example: output "a" and no errors give "a\r\n\r\n"; no output and errors "e" give "e\r\n";
  // both empty give "".
  if (!text.empty()) {
    text += "\r\n";
    text += errors;
  } else {
    text = errors;
  }
  if (!text.empty()) text += "\r\n";
  return text;
}

void wait_for_program_return(FormsRuntime& rt, AutomationState& st) {
  const uintptr_t console = rt.platform->window->native_handle();
  // The desktop is made here on first use if nothing made it before.
  if (!st.desktop) st.desktop = platform::make_desktop();
  uintptr_t front = 0;
  // Without the console's handle or a foreground answer no return can be seen, so the user is told
  // once per run and the wait is skipped.
  if (console == 0 || !st.desktop->foreground_window(front)) {
    if (!st.said_no_window_system) {
      st.said_no_window_system = true;
      write_line_and_speak(
          rt,
          "Sem sistema de janelas que diga qual janela está na frente: não espero a volta do programa."_cp);
    }
    return;
  }
  // First the program takes the front (up to 5 s), then the user comes back.
  for (int i = 0; i < 50 && !rt.quitting; ++i) {
    delay_pumping(rt, 100);
    if (!st.desktop->foreground_window(front) || front != console) break;
  }
  while (!rt.quitting && st.desktop->foreground_window(front) && front != console) delay_pumping(rt, 100);
  if (!rt.quitting) delay_pumping(rt, program_return_pause(rt.config));
}

uint16_t program_return_pause(ConfigState& config) {
  const std::string value = read_config_value(config, "SONARA", "TEMPOESPERAPROGVOLTAR");
  int pause = 0;
  // Reduced variant: the trimmed value, 500 when unreadable, clamped so -20 becomes 0 and 90000
  // becomes 65535.
  if (config.variant.launcher_reduced_waits) {
    // No upper limit but the wait's own; a negative pause is none.
    if (!parse_config_number(text::trim(value), pause)) return 500;
    return static_cast<uint16_t>(std::clamp(pause, 0, 65535));
  }
  // Otherwise the value as read, untrimmed; unreadable or outside 0-1000 gives 1000, so 1500
  // becomes 1000 rather than being clamped.
  if (!parse_config_number(value, pause) || pause < 0 || pause > 1000) return 1000;
  return static_cast<uint16_t>(pause);
}

bool program_running(AutomationState& st, std::string_view name) {
  collect_ended_programs(st);
  const std::string wanted = upper_ascii(cp1252_to_utf8(text::trim(name)));
  if (wanted.empty()) return false;
  // Example: GEDIT.EXE is also tried as GEDIT, so a running "gedit" matches.
  const std::string without_exe = ends_with_exe(wanted) ? wanted.substr(0, wanted.size() - 4) : wanted;
  auto matches = [&](const std::string& running) {
    // The length check only skips upper-casing names that cannot match.
    if (running.size() != wanted.size() && running.size() != without_exe.size()) return false;
    const std::string upper = upper_ascii(running);
    return upper == wanted || upper == without_exe;
  };
  for (const StartedProgram& p : st.started)
    if (p.child.running() && matches(p.name)) return true;
  if (st.captured.child.running() && matches(st.captured.name)) return true;
  // The system-wide list is consulted last, only when none of our own children matched.
  platform::list_running_program_names(st.process_names, st.program_names);
  for (const std::string& running : st.program_names) {
    if (matches(running)) return true;
  }
  return false;
}

bool execute_program(FormsRuntime& rt, AutomationState& st, std::string_view value, LaunchMode mode) {
  const ProgramCall call = split_program_and_parameters(value);
  // Speech is heard out before any kind of launch.
  wait_while_speaking(rt);
  switch (mode) {
    case LaunchMode::shown_awaited: {
      // The return is waited for even when the start failed.
      const bool started = launch_program(rt, st, call.program, call.parameters);
      wait_for_program_return(rt, st);
      return started;
    }
    case LaunchMode::shown:
    // Shown and hidden take the same path here.
    case LaunchMode::hidden:
      return launch_program(rt, st, call.program, call.parameters);
    case LaunchMode::captured: {
      // Program and parameters are joined with a blank and split again as one command line.
      std::string line = call.program;
      if (!call.parameters.empty()) line += " " + call.parameters;
      return start_captured_program(rt, st, line);
    }
  }
  // Reached only for values outside the enumerators.
  return false;
}

AutomationState::~AutomationState() {
  for (StartedProgram& p : started)
    if (!p.child.try_reap()) p.child.detach();
  if (!captured.child.try_reap()) captured.child.detach();
  // Devices are cleared last, after the children are settled.
  devices.clear();
}

}  // namespace cantoria
