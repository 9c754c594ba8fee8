#include "console/console_runtime.h"

#include <cassert>

namespace cantoria {

ConsoleRuntime::ConsoleRuntime(std::unique_ptr<platform::Platform> chosen_platform)
    : platform(std::move(chosen_platform)) {
  assert(platform && platform->window && platform->clock && platform->audio && platform->clipboard &&
         platform->system);
}

}  // namespace cantoria
