// Vidaria-light: the spoken video client. One executable holding its script
// as constant lines (made from vidaria-light.cnt at build time), run by the
// runtime like any script, with the runner's options.

#include "vidaria_program.h"

#include <cstddef>

#include "service_addresses.h"

namespace vidaria {
extern const char* const kScriptLines[];
extern const std::size_t kScriptLineCount;

int run_vidaria(const cantoria::LaunchProgram& program, int argc, char** argv) {
  using namespace cantoria;
  LaunchOptions options;
  if (int status = 0; !read_launch_command_line(program, argc, argv, options, status)) return status;
  return launch(program, options, argv[0], [](Runtime& rt, std::vector<std::string>& lines) {
    const ServiceAddresses addresses = read_service_addresses(rt.config);
    lines.reserve(kScriptLineCount);
    for (std::size_t i = 0; i < kScriptLineCount; ++i)
      lines.push_back(fill_service_addresses(kScriptLines[i], addresses));
    return true;
  });
}

}  // namespace vidaria
