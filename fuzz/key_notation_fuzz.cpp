// Keys written in the runner's notation (--keys files, test scripts): a
// text it cannot read is refused with a message, and keys it reads are all
// taken by a program that reads keys, which then ends as the keys run out.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/headless/headless.h"
#include "platform/headless/key_notation.h"
#include "private_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cantoria;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  platform::HeadlessOptions options;
  options.fast_clock = true;
  std::string error;
  if (!platform::parse_key_notation(text, options.scripted_keys, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  // Every key costs at least one character of the notation.
  if (options.scripted_keys.size() > size) __builtin_trap();
  if (options.scripted_keys.size() > 64) return 0;

  const size_t typed = options.scripted_keys.size();
  ConsoleRuntime rt(platform::make_headless_platform(options));
  static const std::string ini = fuzzing::private_empty_file("Sonara.ini");
  rt.config.file_override = ini;
  console_module_start(rt);
  // A key may be several events or none that gives a character, so the
  // reader sees at most one key per scripted key, then the end of input
  // (or the window closing, for {Close} and Alt+F4).
  size_t reads = 0;
  while (!rt.quitting) {
    console_read_key(rt);
    if (++reads > 4 * typed + 8) __builtin_trap();
  }
  return 0;
}
