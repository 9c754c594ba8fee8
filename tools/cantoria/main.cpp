// The cantoria runner: runs a script file with the runtime. Its options
// and exit statuses are those of every program built on the runtime
// (runtime/launcher.h).

#include "runtime/launcher.h"

int main(int argc, char** argv) {
  using namespace cantoria;
  const LaunchProgram program{"cantoria", true};
  LaunchOptions options;
  bool help = false;
  if (!parse_launch_arguments(program, argc, argv, options, help)) {
    print_launch_usage(program, stderr);
    return kExitLaunchError;
  }
  if (help) {
    print_launch_usage(program, stdout);
    return 0;
  }
  // The script is read before any window opens, so a wrong name costs nothing.
  std::vector<std::string> script;
  if (!load_script_file(program, options.script, script)) return kExitLaunchError;
  return launch(program, options, argv[0], [&script](Runtime&, std::vector<std::string>& lines) {
    lines = std::move(script);
    return true;
  });
}
