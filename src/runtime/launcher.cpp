#include "runtime/launcher.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <fstream>
#include <sstream>

#include "console/console.h"
#include "forms/startup.h"
#include "interpreter/interpreter.h"
#include "platform/filesystem.h"
#include "platform/headless/headless.h"
#include "platform/headless/key_notation.h"
#include "platform/locations.h"
#include "platform/program_output.h"
#include "text/encoding.h"
#include "text/readable.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// The longest script or keys file read: a device or a wrong name must not
// fill the memory.
constexpr int64_t kMaxInputFileBytes = int64_t{256} << 20;

enum class ReadResult { read, unreadable, not_regular, too_large, out_of_memory };

// A whole regular file, or nothing: a FIFO or a device is refused without
// waiting for it, and a file that changes size while it is read is not
// taken for whole.
ReadResult read_file(const std::string& path, std::string& contents) {
  const platform::FileStatus status = platform::file_status(path);
  if (status.kind == platform::FileKind::other) return ReadResult::not_regular;
  if (status.kind != platform::FileKind::file) return ReadResult::unreadable;
  if (status.size > kMaxInputFileBytes) return ReadResult::too_large;
  try {
    std::FILE* file = platform::open_file(path, "rb");
    if (!file) return errno == ENODEV ? ReadResult::not_regular : ReadResult::unreadable;
    std::string text(static_cast<size_t>(status.size), '\0');
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    // One byte more than the size said means the file grew: not whole.
    const bool whole = got == text.size() && std::fgetc(file) == EOF && !std::ferror(file);
    std::fclose(file);
    if (!whole) return ReadResult::unreadable;
    contents = std::move(text);
    return ReadResult::read;
  } catch (const std::bad_alloc&) {
    return ReadResult::out_of_memory;
  }
}

// Why a file could not be read, for the message.
std::string read_failure(ReadResult result) {
  switch (result) {
    case ReadResult::not_regular:
      return " (não é um arquivo comum)"_cp;
    case ReadResult::too_large:
      return " (maior que " + std::to_string(kMaxInputFileBytes >> 20) + " MB)";
    case ReadResult::out_of_memory:
      return " (memória insuficiente)"_cp;
    case ReadResult::read:
    case ReadResult::unreadable:
      break;
  }
  return {};
}

bool write_file(const LaunchProgram& program, const std::string& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
  out.flush();
  if (!out) {
    launch_complain(program, "não foi possível gravar "_cp + utf8_to_readable_cp1252(path));
    return false;
  }
  return true;
}

// Text from the outside world becomes Windows-1252 when it is UTF-8.
std::string to_cp1252(std::string_view text) {
  return looks_like_utf8(text) ? utf8_to_readable_cp1252(text) : std::string(text);
}

std::string transcript_text(const Transcript& t) {
  std::string out;
  for (const std::string& line : t.lines) {
    out += cp1252_to_utf8(line);
    out += '\n';
  }
  return out;
}

// --headless asks for the headless backend with the scripted keys;
// --terminal for the terminal; otherwise the platform probes its backends
// (the real window when a display is reachable, then the terminal). When
// none can start, the run goes on headless and the final screen is printed.
std::unique_ptr<platform::Platform> choose_platform(const LaunchProgram& program, const LaunchOptions& o,
                                                    bool& fell_back) {
  fell_back = false;
  platform::HeadlessOptions headless;
  headless.fast_clock = o.fast_clock;
  headless.end_on_termination_signals = true;
  if (!o.headless) {
    platform::PlatformOptions options;
    if (o.terminal) options.backends = {"terminal"};
    std::string error;
    if (auto p = platform::make_platform(options, error)) return p;
    launch_complain(program, error + "; executando sem janela (a tela final sai na saída padrão)"_cp);
    fell_back = true;
    return platform::make_headless_platform(headless);
  }
  if (!o.keys_file.empty() || o.keys_given) {
    std::string keys = o.keys;
    if (!o.keys_file.empty()) {
      if (const ReadResult read = read_file(o.keys_file, keys); read != ReadResult::read) {
        launch_complain(program, "não foi possível ler o arquivo de teclas "_cp + to_cp1252(o.keys_file) +
                                     read_failure(read));
        return nullptr;
      }
    }
    std::string error;
    if (!platform::parse_key_notation(keys, headless.scripted_keys, error)) {
      launch_complain(program, "teclas: " + error);
      return nullptr;
    }
  }
  return platform::make_headless_platform(headless);
}

// A file named on the command line is where the user meant it when the
// program started, wherever the script moves the working folder later.
std::string from_start_folder(const std::string& path) {
  if (path.empty() || path[0] == '/' || path[0] == '\\' || (path.size() > 1 && path[1] == ':')) return path;
  const std::string here = platform::current_directory();
  return here.empty() ? path : here + "/" + path;
}

std::string program_path(const char* argv0) {
  const std::string exe = platform::executable_path();
  return to_cp1252(exe.empty() ? std::string(argv0) : exe);
}

}  // namespace

// A window program started from the desktop has no stream to write on:
// what it must say then comes in a message box.
void launch_complain(const LaunchProgram& program, const std::string& message_cp1252) {
  const std::string text = cp1252_to_utf8(message_cp1252);
  if (!platform::write_program_text(stderr, std::string(program.name) + ": " + text + "\n"))
    platform::show_program_message(program.name, text);
}

void print_launch_usage(const LaunchProgram& program, std::FILE* out) {
  const std::string name(program.name);
  const std::string pad(name.size(), ' ');
  const std::string usage = "uso: " + name + " [--headless | --terminal] [--fast-clock] [--keys TEXTO | --keys-file ARQUIVO]\n     " +
                            pad + " [--screen ARQUIVO] [--transcript ARQUIVO] [--config ARQUIVO]" +
                            (program.reads_script ? " SCRIPT [PARAM...]" : "") + "\n";
  if (!platform::write_program_text(out, usage)) platform::show_program_message(program.name, usage);
}

bool parse_launch_arguments(const LaunchProgram& program, int argc, char** argv, LaunchOptions& o,
                            bool& help) {
  auto complain = [&program](const std::string& message) { launch_complain(program, message); };
  int i = 1;
  auto value = [&](const char* option, std::string& into) {
    if (i + 1 >= argc) {
      complain(std::string("falta o valor de ") + option);
      return false;
    }
    into = argv[++i];
    return true;
  };
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') break;
    if (arg == "--headless") {
      o.headless = true;
    } else if (arg == "--terminal") {
      o.terminal = true;
    } else if (arg == "--fast-clock") {
      o.fast_clock = true;
    } else if (arg == "--keys") {
      if (!value("--keys", o.keys)) return false;
      o.keys_given = true;
    } else if (arg == "--keys-file") {
      if (!value("--keys-file", o.keys_file)) return false;
    } else if (arg == "--screen") {
      if (!value("--screen", o.screen_file)) return false;
    } else if (arg == "--transcript") {
      if (!value("--transcript", o.transcript_file)) return false;
    } else if (arg == "--config") {
      if (!value("--config", o.config_file)) return false;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
      return true;
    } else {
      complain("opção desconhecida: "_cp + to_cp1252(arg));
      return false;
    }
  }
  if (program.reads_script) {
    if (i >= argc) {
      complain("falta o nome do script");
      return false;
    }
    o.script = argv[i++];
  }
  for (; i < argc; ++i) o.params.emplace_back(argv[i]);
  for (std::string* file : {&o.keys_file, &o.screen_file, &o.transcript_file, &o.config_file})
    *file = from_start_folder(*file);
  if (o.keys_given && !o.keys_file.empty()) {
    complain("use --keys ou --keys-file, não os dois"_cp);
    return false;
  }
  if (o.headless && o.terminal) {
    complain("use --headless ou --terminal, não os dois"_cp);
    return false;
  }
  if (!o.headless && (o.keys_given || !o.keys_file.empty() || o.fast_clock)) {
    complain("--keys, --keys-file e --fast-clock só valem com --headless"_cp);
    return false;
  }
  if (!o.config_file.empty() && !std::filesystem::is_regular_file(o.config_file)) {
    complain("arquivo de configuração não encontrado: "_cp + to_cp1252(o.config_file));
    return false;
  }
  return true;
}

bool read_launch_command_line(const LaunchProgram& program, int argc, char** argv, LaunchOptions& options,
                              int& exit_status) {
  bool help = false;
  if (!parse_launch_arguments(program, argc, argv, options, help)) {
    print_launch_usage(program, stderr);
    exit_status = kExitLaunchError;
    return false;
  }
  if (help) {
    print_launch_usage(program, stdout);
    exit_status = 0;
    return false;
  }
  return true;
}

bool load_script_file(const LaunchProgram& program, const std::string& path,
                      std::vector<std::string>& lines) {
  std::string text;
  if (const ReadResult read = read_file(path, text); read != ReadResult::read) {
    launch_complain(program, "não foi possível ler o script "_cp + to_cp1252(path) + read_failure(read));
    return false;
  }
  // A script is run whole or not at all.
  try {
    if (looks_like_utf8(text)) {
      if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);  // byte-order mark
      text = utf8_to_readable_cp1252(text);
    }
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      const bool last = end == std::string::npos;
      if (last) end = text.size();
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (static_cast<int>(lines.size()) >= kMaxScriptLines) {
        launch_complain(program, "o script " + to_cp1252(path) + " tem mais de " +
                                     std::to_string(kMaxScriptLines) + " linhas; o limite é "_cp +
                                     std::to_string(kMaxScriptLines));
        return false;
      }
      lines.push_back(std::move(line));
      start = end + 1;
    }
  } catch (const std::bad_alloc&) {
    lines.clear();
    launch_complain(program, "não foi possível ler o script "_cp + to_cp1252(path) + read_failure(ReadResult::out_of_memory));
    return false;
  }
  return true;
}

int launch(const LaunchProgram& program, const LaunchOptions& options, const char* argv0,
           const ScriptSource& script) {
  bool fell_back = false;
  auto chosen = choose_platform(program, options, fell_back);
  if (!chosen) return kExitLaunchError;
  const bool headless = std::string_view(chosen->name) == "headless";
  auto rt = std::make_unique<Runtime>(std::move(chosen));
  Runtime& r = *rt;
  r.config.variant = program.variant;
  r.config.file_override = options.config_file;
  for (const std::string& param : options.params) r.params.push_back(to_cp1252(param));
  r.transcript.enabled = !options.transcript_file.empty();

  std::vector<std::string> lines;
  if (!script(r, lines)) return kExitLaunchError;

  // CANTORIA_MEDIA_LOG names a file that gets every media command string and
  // its answer, a line each (UTF-8, a tab between them).
  if (const char* log = std::getenv("CANTORIA_MEDIA_LOG"); log && *log) {
    auto out = std::make_shared<std::ofstream>(log, std::ios::binary | std::ios::app);
    if (*out) {
      r.automation.mci_log = [out](std::string_view command, std::string_view answer) {
        *out << cp1252_to_utf8(command) << '\t' << cp1252_to_utf8(answer) << '\n' << std::flush;
      };
    } else {
      launch_complain(program, "não foi possível gravar "_cp + to_cp1252(log));
    }
  }

  // The files are written however the run ends: normally, by a failure,
  // by a closed window or when the keys ran out.
  r.exit_hooks.emplace_back([&r, &program, options, fell_back] {
    if (!options.screen_file.empty()) write_file(program, options.screen_file, console_screen_text(r));
    if (!options.transcript_file.empty())
      write_file(program, options.transcript_file, transcript_text(r.transcript));
    if (fell_back) platform::write_program_text(stdout, console_screen_text(r));
  });

  // Memory that runs out outside a script line (a line's own shortage fails
  // that line) ends the program by state: the message, then the files.
  try {
    console_module_start(r, program_path(argv0));
    library_module_start(r);
    interpreter_module_start(r);
    start_interpreter(r, std::string(program.name));
    for (size_t i = 0; i < lines.size(); ++i) {
      if (!add_script_line(r, lines[i], static_cast<int>(i + 1))) {
        launch_complain(program, "o script não coube inteiro na memória; nada foi executado"_cp);
        r.exit_status = kExitLaunchError;
        console_quit(r);
        return finish_program(r);
      }
    }
    lines = {};
    finish_run(r);
    if (!r.quitting) console_normal_end(r);
  } catch (const std::bad_alloc&) {
    lines = {};
    launch_complain(program, "memória insuficiente; o programa termina"_cp);
    if (r.exit_status == 0) r.exit_status = 1;
    console_quit(r);
  }
  // A key was wanted after the scripted keys ran out: its own status,
  // unless a failure had already set one.
  if (headless && platform::headless_window(*r.platform).input_ended() && r.exit_status != 1)
    r.exit_status = kExitKeysRanOut;
  return finish_program(r);
}

int run_script_file_program(const LaunchProgram& program, int argc, char** argv) {
  LaunchOptions options;
  if (int status = 0; !read_launch_command_line(program, argc, argv, options, status)) return status;
  // The script is read before any window opens, so a wrong name costs nothing.
  std::vector<std::string> script;
  if (!load_script_file(program, options.script, script)) return kExitLaunchError;
  return launch(program, options, argv[0], [&script](Runtime&, std::vector<std::string>& lines) {
    lines = std::move(script);
    return true;
  });
}

}  // namespace cantoria
