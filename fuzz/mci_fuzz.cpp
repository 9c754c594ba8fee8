// MCI command strings as scripts send them, one a line, to a player that
// keeps the virtual time but plays nothing: every command answers (an empty text for
// an error), answers fit the caller's buffer, and waits end.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "automation/mci.h"
#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/filesystem.h"
#include "platform/headless/headless.h"
#include "platform/media.h"
#include "private_folder.h"

namespace {

using namespace cantoria;

ConsoleRuntime& runtime() {
  static std::unique_ptr<ConsoleRuntime> rt = [] {
    // Files named by commands are looked for in a folder of the run's own,
    // where a few exist.
    const std::string& folder = fuzzing::private_folder();
    if (!platform::change_directory(folder)) std::abort();
    for (const char* name : {"a.mp3", "b.wav", "c.mp4", "d e.mid"}) std::fclose(std::fopen(name, "wb"));
    auto r = std::make_unique<ConsoleRuntime>(platform::make_headless_platform({.fast_clock = true}));
    r->config.file_override = fuzzing::private_empty_file("Sonara.ini");
    console_module_start(*r);
    return r;
  }();
  return *rt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  ConsoleRuntime& rt = runtime();
  AutomationState st;
  // The player keeps the runtime's virtual clock, so "wait" commands pass
  // at once rather than in real seconds.
  st.media = platform::make_recording_media_service(std::make_shared<std::vector<std::string>>(), 3000,
                                                    rt.platform->clock.get());
  size_t start = 0;
  for (int lines = 0; lines < 32 && start < input.size(); ++lines) {
    size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string answer = mci_command(rt, st, input.substr(start, end - start));
    if (answer.size() > kMciAnswerMax) __builtin_trap();
    start = end + 1;
  }
  mci_command(rt, st, "close all");
  return 0;
}
