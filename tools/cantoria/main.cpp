// The cantoria runner: runs a script file with the runtime. Its options
// and exit statuses are those of every program built on the runtime
// (runtime/launcher.h).

#include "runtime/launcher.h"

int main(int argc, char** argv) {
  using namespace cantoria;
  const LaunchProgram program{"cantoria", true};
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
