// Vidaria-light: the spoken video client. One executable holding its script
// as constant lines (made from vidaria-light.cnt at build time), run by the
// runtime like any script, with the runner's options.

#include <cstddef>

#include "runtime/launcher.h"
#include "service_addresses.h"

namespace vidaria {
extern const char* const kScriptLines[];
extern const std::size_t kScriptLineCount;
}  // namespace vidaria

int main(int argc, char** argv) {
  using namespace cantoria;
  const LaunchProgram program{"vidaria-light", false};
  LaunchOptions options;
  if (int status = 0; !read_launch_command_line(program, argc, argv, options, status)) return status;
  return launch(program, options, argv[0], [](Runtime& rt, std::vector<std::string>& lines) {
    const vidaria::ServiceAddresses addresses = vidaria::read_service_addresses(rt.config);
    lines.reserve(vidaria::kScriptLineCount);
    for (std::size_t i = 0; i < vidaria::kScriptLineCount; ++i)
      lines.push_back(vidaria::fill_service_addresses(vidaria::kScriptLines[i], addresses));
    return true;
  });
}
