
#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>

#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"

namespace cantoria::platform {
namespace {

// Set by SIGTERM or SIGINT once a run asked for them to end it.
std::atomic<int> g_termination_signals{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void on_termination_signal(int sig) {
  if (g_termination_signals.fetch_add(1) > 0) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

void end_on_termination_signals() {
  std::signal(SIGTERM, on_termination_signal);
  std::signal(SIGINT, on_termination_signal);
}

// A signal cannot wake a waiting thread safely: a wait that watches for one
// blocks in slices this long.
constexpr uint64_t kSignalCheckMs = 20;

uint64_t steady_ms() {
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Friday 2024-03-01 10:00:00, the moment a fast-clock run starts.
constexpr int64_t kFastClockEpoch = 1709287200;

// The calendar of the C++ library rather than the C one, whose thread-safe
// form differs between systems.
LocalTime broken_down(int64_t seconds, int millisecond) {
  using namespace std::chrono;
  const sys_seconds t{std::chrono::seconds(seconds)};
  const sys_days day = floor<days>(t);
  const year_month_day date(day);
  const hh_mm_ss<std::chrono::seconds> time(t - day);
  LocalTime lt;
  lt.year = static_cast<int>(date.year());
  lt.month = static_cast<int>(static_cast<unsigned>(date.month()));
  lt.day = static_cast<int>(static_cast<unsigned>(date.day()));
  lt.day_of_week = static_cast<int>(weekday(day).c_encoding());
  lt.hour = static_cast<int>(time.hours().count());
  lt.minute = static_cast<int>(time.minutes().count());
  lt.second = static_cast<int>(time.seconds().count());
  lt.millisecond = millisecond;
  return lt;
}

bool is_alt_f4(const ScriptedKey& key) {
  return std::any_of(key.begin(), key.end(), [](const Event& e) {
    return e.type == EventType::KeyDown && e.vk == vk::kF1 + 3 && (e.mods & kModAlt) &&
           !(e.mods & kModControl);
  });
}

bool is_pause(const ScriptedKey& key) {
  return key.size() == 1 && key[0].type == EventType::Pause;
}

class UnknownSystem : public System {
 public:
  bool power_status(int& percent, bool& on_mains) override {
    percent = -1;
    on_mains = true;
    return false;
  }
};

}  // namespace

// ---- clock ----

HeadlessClock::HeadlessClock(bool fast) : fast_(fast), real_start_ms_(steady_ms()) {}

uint64_t HeadlessClock::device_ms() const {
  return fast_ ? virtual_ms_ : steady_ms() - real_start_ms_;
}

uint64_t HeadlessClock::now_ms() {
  const uint64_t device = device_ms();
  if (pending_jump_ms_ != 0 && device >= pending_jump_at_ms_) {
    jumped_ms_ += pending_jump_ms_;
    pending_jump_ms_ = 0;
  }
  const int64_t now = static_cast<int64_t>(device) + jumped_ms_;
  return now < 0 ? 0 : static_cast<uint64_t>(now);
}

LocalTime HeadlessClock::local_time() {
  const int64_t now = static_cast<int64_t>(now_ms());
  if (!fast_) {
    if (jumped_ms_ == 0) return create_posix_clock()->local_time();
    const int64_t epoch_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count() +
                             jumped_ms_;
    const time_t t = static_cast<time_t>(epoch_ms / 1000);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return to_local_time(tm, static_cast<int>(epoch_ms % 1000));
  }
  return broken_down(kFastClockEpoch + now / 1000, static_cast<int>(now % 1000));
}

void HeadlessClock::jump(int64_t ms) {
  jumped_ms_ += ms;
}

void HeadlessClock::schedule_jump(int64_t ms, uint64_t at_ms) {
  pending_jump_ms_ = ms;
  pending_jump_at_ms_ = at_ms;
}

void HeadlessClock::sleep_ms(uint32_t ms) {
  if (fast_) {
    virtual_ms_ += ms;
    return;
  }
  const uint64_t end = steady_ms() + ms;
  for (uint64_t now = steady_ms(); now < end; now = steady_ms()) {
    const uint64_t left = end - now;
    struct timespec ts {
      static_cast<time_t>(left / 1000), static_cast<long>((left % 1000) * 1000000)
    };
    nanosleep(&ts, nullptr);
  }
}

void HeadlessClock::advance_to(uint64_t ms) {
  // ms is in the program's time; virtual time runs without the jumps.
  const int64_t device = static_cast<int64_t>(ms) - jumped_ms_;
  if (fast_ && device > static_cast<int64_t>(virtual_ms_)) virtual_ms_ = static_cast<uint64_t>(device);
}

int HeadlessClock::add_listener(Listener listener) {
  listeners_.emplace_back(next_id_, std::move(listener));
  return next_id_++;
}

void HeadlessClock::remove_listener(int id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

uint64_t HeadlessClock::run_listeners() {
  uint64_t earliest = kNoDeadline;
  // Listeners are devices: they live in device time, and their deadlines
  // are turned into the program's time below.
  now_ms();
  const uint64_t now = device_ms();
  // A listener may remove itself while it runs; walk a copy of the ids.
  std::vector<int> ids;
  for (const auto& entry : listeners_) ids.push_back(entry.first);
  for (int id : ids) {
    auto it =
        std::find_if(listeners_.begin(), listeners_.end(), [id](const auto& e) { return e.first == id; });
    if (it == listeners_.end()) continue;
    auto listener = it->second;
    earliest = std::min(earliest, listener(now));
  }
  if (earliest == kNoDeadline) return earliest;
  const int64_t program = static_cast<int64_t>(earliest) + jumped_ms_;
  return program < 0 ? 0 : static_cast<uint64_t>(program);
}

// ---- window ----

HeadlessWindow::HeadlessWindow(EventQueue& events, const InputDemand& input, HeadlessClock& clock,
                               std::vector<ScriptedKey> keys)
    : events_(events), input_(input), clock_(clock), keys_(std::move(keys)) {
  take_pauses();
}

void HeadlessWindow::take_pauses() {
  uint64_t pause = 0;
  while (next_key_ < keys_.size() && is_pause(keys_[next_key_])) pause += keys_[next_key_++][0].tag;
  next_key_due_ms_ = pause == 0 ? 0 : clock_.now_ms() + pause;
}

bool HeadlessWindow::create(const WindowSettings& settings) {
  settings_ = settings;
  title_ = settings.title;
  show_state_ = settings.maximized ? ShowState::Foreground : ShowState::Normal;
  created_ = true;
  focused_ = true;
  // A new window gets the focus, as on a desktop.
  Event focus;
  focus.type = EventType::FocusGained;
  events_.push(focus);
  return true;
}

void HeadlessWindow::set_palette(const Rgb colours[16]) {
  std::copy(colours, colours + 16, palette_);
}

void HeadlessWindow::set_caret(bool visible, int column, int row) {
  caret_visible_ = visible;
  caret_column_ = column;
  caret_row_ = row;
}

void HeadlessWindow::set_overlay(const Picture* picture, int, int) {
  overlay_ = picture != nullptr;
}

void HeadlessWindow::set_magnifier_band(const MagnifierBand*) {}

void HeadlessWindow::work_area(int& width, int& height) const {
  width = 1024;
  height = 734;
}

void HeadlessWindow::deliver_next_key() {
  const ScriptedKey& key = keys_[next_key_++];
  // A typed key arrives as down, character and up at once, but the program
  // samples the modifiers later, when it takes the key from its queue: the
  // modifiers of a typed key stay held until the next key is delivered.
  // Only a lone release ({Release:x}) changes them on key-up.
  bool has_down = false;
  for (const Event& e : key) has_down |= e.type == EventType::KeyDown;
  for (const Event& e : key) {
    if (e.type == EventType::KeyDown) modifiers_ = e.mods;
    if (e.type == EventType::KeyUp && !has_down) modifiers_ = e.mods;
    if (e.type == EventType::FocusGained) focused_ = true;
    if (e.type == EventType::MouseButton) pointer_x_ = e.x, pointer_y_ = e.y;
    if (e.type == EventType::FocusLost) focused_ = false;
    events_.push(e);
  }
  if (is_alt_f4(key)) {
    Event close;
    close.type = EventType::Close;
    events_.push(close);
  }
  take_pauses();
}

bool HeadlessWindow::close_on_signal() {
  if (g_termination_signals.load() == 0) return false;
  if (!signal_closed_) {
    signal_closed_ = true;
    Event e;
    e.type = EventType::Close;
    events_.push(e);
  }
  return true;
}

bool HeadlessWindow::key_welcome() const {
  return input_.ready && (input_.key_wanted || (!patient_ && input_.keys_queued == 0));
}

void HeadlessWindow::pump(EventQueue&) {
  if (close_on_signal()) return;
  // Only a key that waited for its pause, on the real clock (the virtual
  // one stands still while the program runs): the others still come at
  // waits, so runs on the virtual clock type exactly as they did.
  if (!clock_.fast() && next_key_ < keys_.size() && next_key_due_ms_ != 0 && key_welcome() &&
      clock_.now_ms() >= next_key_due_ms_)
    deliver_next_key();
}

void HeadlessWindow::wait(int timeout_ms) {
  uint64_t due = clock_.run_listeners();
  if (woken_.take()) return;
  if (close_on_signal()) return;
  if (!events_.empty()) return;

  const bool key_wanted = input_.key_wanted;
  const bool key_left = next_key_ < keys_.size();
  const bool key_welcome = this->key_welcome();
  const uint64_t now = clock_.now_ms();
  if (key_left && key_welcome && now >= next_key_due_ms_) {
    deliver_next_key();
    return;
  }
  if (key_wanted && !key_left) {
    if (!input_ended_) {
      input_ended_ = true;
      Event e;
      e.type = EventType::Close;
      events_.push(e);
    }
    return;
  }

  const uint64_t deadline = timeout_ms < 0 ? kNoDeadline : now + static_cast<uint64_t>(timeout_ms);
  uint64_t until = std::min(deadline, due);
  if (key_left && key_welcome) until = std::min(until, next_key_due_ms_);
  if (clock_.fast() && until != kNoDeadline) {
    clock_.advance_to(until);
  } else {
    // Real time, or nothing virtual to wait for: only another thread
    // (wake) or the real deadline ends this wait.
    block_until(until);
  }
  clock_.run_listeners();
}

void HeadlessWindow::block_until(uint64_t deadline_ms) {
  const auto never = [] { return false; };
  const bool watch_signals = watching_signals_;
  const uint64_t now = clock_.now_ms();
  uint64_t span = deadline_ms == kNoDeadline ? kNoDeadline : deadline_ms > now ? deadline_ms - now : 0;
  if (watch_signals) span = std::min(span, kSignalCheckMs);
  if (span == kNoDeadline)
    woken_.wait_for(-1, never);
  else
    woken_.wait_for(static_cast<int>(std::min<uint64_t>(span, INT32_MAX)), never);
}

void HeadlessWindow::watch_termination_signals() {
  watching_signals_ = true;
  end_on_termination_signals();
}

void HeadlessWindow::wake() {
  woken_.wake();
}

// ---- the platform ----

std::unique_ptr<Clipboard> create_memory_clipboard() {
  return std::make_unique<MemoryClipboard>();
}

std::unique_ptr<System> create_unknown_system() {
  return std::make_unique<UnknownSystem>();
}

namespace {

HeadlessFaults faults_with_environment(HeadlessFaults faults) {
  const char* text = std::getenv("CANTORIA_FAULTS");
  if (!text || !*text) return faults;
  std::string error;
  if (!parse_headless_faults(text, faults, error))
    std::fprintf(stderr, "CANTORIA_FAULTS: %s\n", error.c_str());
  return faults;
}

bool fill_headless_platform(Platform& p, const HeadlessOptions& options) {
  const HeadlessFaults faults = faults_with_environment(options.faults);
  auto clock = std::make_unique<HeadlessClock>(options.fast_clock);
  if (faults.clock_jump_ms != 0) clock->schedule_jump(faults.clock_jump_ms, faults.clock_jump_at_ms);
  if (faults.file_size_limit >= 0) limit_file_size(faults.file_size_limit);
  auto window = std::make_unique<HeadlessWindow>(p.events, p.input, *clock, options.scripted_keys);
  if (options.end_on_termination_signals) window->watch_termination_signals();
  p.name = kHeadlessBackend.name;
  p.caps = kHeadlessBackend.caps;
  p.audio = create_headless_audio(p.events, *window, *clock);
  if (faults.audio_busy_opens > 0)
    static_cast<HeadlessAudio&>(*p.audio).set_busy_opens(faults.audio_busy_opens);
  if (faults.audio_lost_after >= 0)
    static_cast<HeadlessAudio&>(*p.audio).lose_device_after(faults.audio_lost_after);
  if (const char* capture = std::getenv("CANTORIA_CAPTURE"); capture && std::string_view(capture) == "0")
    static_cast<HeadlessAudio&>(*p.audio).set_capture(false);
  p.audio_name = "headless";
  p.clock = std::move(clock);
  p.window = std::move(window);
  p.clipboard = create_memory_clipboard();
  p.system = create_unknown_system();
  return true;
}

bool create_headless_platform(Platform& p, std::string&) {
  return fill_headless_platform(p, HeadlessOptions{});
}

// No video inside the window; everything else is simulated.
constexpr Capabilities kHeadlessCaps = {.video = false};

}  // namespace

bool parse_headless_faults(std::string_view text, HeadlessFaults& faults, std::string& error) {
  auto number = [](std::string_view digits, int64_t& value) {
    if (!digits.empty() && digits[0] == '+') digits.remove_prefix(1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc() && end == digits.data() + digits.size();
  };
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t equals = item.find('=');
    const std::string_view name = item.substr(0, equals);
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : item.substr(equals + 1);
    int64_t n = 0;
    bool ok = false;
    if (name == "audio-lost") {
      ok = number(value, n) && n >= 0 && n <= INT32_MAX;
      if (ok) faults.audio_lost_after = static_cast<int>(n);
    } else if (name == "audio-busy") {
      ok = number(value, n) && n >= 0 && n <= INT32_MAX;
      if (ok) faults.audio_busy_opens = static_cast<int>(n);
    } else if (name == "file-limit") {
      ok = number(value, n) && n >= 0;
      if (ok) faults.file_size_limit = n;
    } else if (name == "clock-jump") {
      const size_t at = value.find('@');
      int64_t when = 0;
      ok = at != std::string_view::npos && number(value.substr(0, at), n) &&
           number(value.substr(at + 1), when) && when >= 0;
      if (ok) {
        faults.clock_jump_ms = n;
        faults.clock_jump_at_ms = static_cast<uint64_t>(when);
      }
    }
    if (!ok) {
      error = "unknown or malformed fault: " + std::string(item);
      return false;
    }
  }
  return true;
}

std::unique_ptr<Platform> make_headless_platform(const HeadlessOptions& options) {
  auto p = std::make_unique<Platform>();
  fill_headless_platform(*p, options);
  return p;
}

const BackendDescriptor kHeadlessBackend = {"headless", kHeadlessCaps, false, nullptr,
                                            create_headless_platform};

}  // namespace cantoria::platform
