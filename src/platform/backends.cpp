// The ordered table of backends and the one place that chooses among them.
#include "platform/backends.h"

#include <memory>
#include <string>

#include "text/literal.h"

namespace cantoria::platform {
namespace {

struct BackendEntry {
  const char* name;
  bool (*create)(Platform& p, const PlatformOptions& options, std::string& error);
  bool probed;  // tried when no backend is named; headless only on request
};

constexpr BackendEntry kBackends[] = {
#ifdef CANTORIA_HAVE_SDL
    {"sdl", create_sdl_platform, true},
#endif
    {"terminal", create_terminal_platform, true},
    {"headless", create_headless_platform, false},
};

class SilentAudio : public AudioOut {
 public:
  std::unique_ptr<AudioStream> open(const AudioFormat&, std::string_view) override { return nullptr; }
};

const BackendEntry* find_backend(std::string_view name) {
  for (const auto& entry : kBackends) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

// Optional services get their defaults here, once, so callers never test
// a service for null.
void fill_defaults(Platform& p) {
  if (!p.clock) p.clock = create_posix_clock();
  if (!p.audio) p.audio = create_silent_audio();
  if (!p.clipboard) p.clipboard = create_memory_clipboard();
  if (!p.system) p.system = create_unknown_system();
}

}  // namespace

std::unique_ptr<AudioOut> create_silent_audio() {
  return std::make_unique<SilentAudio>();
}

std::unique_ptr<Platform> make_platform(const PlatformOptions& options, std::string& error) {
  std::vector<std::string> names = options.backends;
  if (names.empty()) {
    for (const auto& entry : kBackends) {
      if (entry.probed) names.emplace_back(entry.name);
    }
  }
  std::string reasons;
  for (const std::string& name : names) {
    const BackendEntry* entry = find_backend(name);
    std::string reason;
    if (entry == nullptr) {
      reason = "interface desconhecida";
    } else {
      auto platform = std::make_unique<Platform>();
      if (entry->create(*platform, options, reason) && platform->window) {
        platform->name = entry->name;
        fill_defaults(*platform);
        return platform;
      }
      if (reason.empty()) reason = "não pôde ser iniciada"_cp;
    }
    if (!reasons.empty()) reasons += "; ";
    reasons += name + ": " + reason;
  }
  error = reasons.empty() ? std::string("nenhuma interface disponível"_cp) : reasons;
  return nullptr;
}

}  // namespace cantoria::platform
