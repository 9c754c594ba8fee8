// The ordered tables of backends and audio drivers, and the one place that
// chooses among them.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "text/literal.h"

namespace cantoria::platform {
namespace {

constexpr const BackendDescriptor* kBackends[] = {
#ifdef _WIN32
    &kWin32Backend,
#endif
#ifdef CANTORIA_HAVE_SDL
    &kSdlBackend,
#endif
#ifdef CANTORIA_HAVE_TERMINAL
    &kTerminalBackend,
#endif
    &kHeadlessBackend,
};

constexpr const AudioDriverDescriptor* kAudioDrivers[] = {
#ifdef _WIN32
    &kWaveOutAudioDriver,
#endif
#ifdef CANTORIA_HAVE_SDL
    &kSdlAudioDriver,
#endif
    &kNullAudioDriver,
};

template <typename Descriptor, size_t N>
const Descriptor* find_by_name(const Descriptor* const (&table)[N], std::string_view name) {
  for (const Descriptor* entry : table) {
    if (name == entry->name) return entry;
  }
  return nullptr;
}

void add_reason(std::string& reasons, std::string_view name, const std::string& reason) {
  if (!reasons.empty()) reasons += "; ";
  reasons += std::string(name) + ": " + reason;
}

// The window backend: the named ones without probing, else each probed
// backend of the table that says it can run here.
std::unique_ptr<Platform> create_window_backend(const PlatformOptions& options, std::string& error) {
  std::vector<std::string> names = options.backends;
  if (names.empty()) names = names_from_environment("CANTORIA_BACKEND");
  const bool named = !names.empty();
  if (!named) {
    for (const auto* entry : kBackends)
      if (entry->probed) names.emplace_back(entry->name);
  }
  std::string reasons;
  for (const std::string& name : names) {
    const BackendDescriptor* entry = find_by_name(kBackends, name);
    std::string reason;
    if (entry == nullptr) {
      add_reason(reasons, name, "interface desconhecida");
      continue;
    }
    if (!named && entry->probe != nullptr && !entry->probe(reason)) {
      add_reason(reasons, name, reason.empty() ? "não disponível aqui"_cp : reason);
      continue;
    }
    auto platform = std::make_unique<Platform>();
    platform->caps = entry->caps;
    if (entry->create(*platform, reason) && platform->window) {
      platform->name = entry->name;
      return platform;
    }
    add_reason(reasons, name, reason.empty() ? "não pôde ser iniciada"_cp : reason);
  }
  error = reasons.empty() ? std::string("nenhuma interface disponível"_cp) : reasons;
  return nullptr;
}

// Sound: the named drivers, else the table's order; the null driver, which
// opens nothing, always answers.
void choose_audio(Platform& p, const PlatformOptions& options) {
  std::vector<std::string> names = options.audio_drivers;
  if (names.empty()) names = names_from_environment("CANTORIA_AUDIO");
  if (names.empty()) {
    for (const auto* entry : kAudioDrivers) names.emplace_back(entry->name);
  }
  for (const std::string& name : names) {
    const AudioDriverDescriptor* entry = find_by_name(kAudioDrivers, name);
    if (entry == nullptr) continue;
    std::string reason;
    if (auto audio = entry->create(p.events, *p.window, reason)) {
      p.audio = std::move(audio);
      p.audio_name = entry->name;
      return;
    }
  }
  std::string unused;
  p.audio = kNullAudioDriver.create(p.events, *p.window, unused);
  p.audio_name = kNullAudioDriver.name;
}

// Optional services get their defaults here, once, so callers never test
// a service for null.
void fill_defaults(Platform& p, const PlatformOptions& options) {
  if (!p.clock) p.clock = create_posix_clock();
  if (!p.audio) choose_audio(p, options);
  if (!p.clipboard) p.clipboard = create_memory_clipboard();
  if (!p.system) p.system = create_unknown_system();
}

class NullAudio : public AudioOut {
 public:
  std::unique_ptr<AudioStream> open(const AudioFormat&, std::string_view) override { return nullptr; }
};

std::unique_ptr<AudioOut> create_null_audio(EventQueue&, Window&, std::string&) {
  return std::make_unique<NullAudio>();
}

}  // namespace

std::vector<std::string> names_from_environment(const char* variable) {
  std::vector<std::string> names;
  const char* value = std::getenv(variable);
  if (value == nullptr) return names;
  std::string name;
  for (const char* p = value;; ++p) {
    if (*p == ',' || *p == '\0') {
      if (!name.empty()) names.push_back(name);
      name.clear();
      if (*p == '\0') break;
    } else if (*p != ' ') {
      name += *p;
    }
  }
  return names;
}

const AudioDriverDescriptor kNullAudioDriver = {"null", create_null_audio};

std::unique_ptr<Platform> make_platform(const PlatformOptions& options, std::string& error) {
  auto platform = create_window_backend(options, error);
  if (platform) fill_defaults(*platform, options);
  return platform;
}

void post_blocks_done(EventQueue& events, Window& waker, const std::vector<uint32_t>& tags) {
  if (tags.empty()) return;
  for (uint32_t tag : tags) {
    Event e;
    e.type = EventType::AudioBlockDone;
    e.tag = tag;
    events.push(e);
  }
  waker.wake();
}

void WakeSignal::wake() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

bool WakeSignal::take() {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool woken = woken_;
  woken_ = false;
  return woken;
}

}  // namespace cantoria::platform
