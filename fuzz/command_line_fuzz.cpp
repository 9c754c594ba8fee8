// Command lines from scripts (and from the web pages scripts read) split
// into arguments: never a crash, and never more text out than came in.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "automation/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  size_t total = 0;
  for (const std::string& a : cantoria::split_windows_command_line(line)) total += a.size();
  if (total > size) std::abort();
  total = 0;
  for (const std::string& a : cantoria::split_windows_arguments(line)) total += a.size();
  if (total > size) std::abort();
  const cantoria::ProgramCall call = cantoria::split_program_and_parameters(line);
  if (call.program.size() + call.parameters.size() > size) std::abort();
  cantoria::is_web_address(line);
  return 0;
}
