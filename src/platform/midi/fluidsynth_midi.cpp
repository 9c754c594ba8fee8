// MIDI on FluidSynth with a General MIDI soundfont, played through the
// sound device, or rendered into a WAV file as fast as the messages come
// (the time between messages is kept, so the file sounds as it was played).
#if defined(CANTORIA_HAVE_FLUIDSYNTH)
#include <fluidsynth.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/midi.h"
#include "platform/shared_library.h"

namespace cantoria::platform {
namespace {

// FluidSynth's functions, bound when the first MIDI output is opened.
struct FluidSynthLibrary {
  decltype(&::delete_fluid_audio_driver) delete_audio_driver;
  decltype(&::delete_fluid_file_renderer) delete_file_renderer;
  decltype(&::delete_fluid_settings) delete_settings;
  decltype(&::delete_fluid_synth) delete_synth;
  decltype(&::fluid_file_renderer_process_block) file_renderer_process_block;
  decltype(&::fluid_is_soundfont) is_soundfont;
  decltype(&::fluid_set_log_function) set_log_function;
  decltype(&::fluid_settings_getnum) settings_getnum;
  decltype(&::fluid_settings_setint) settings_setint;
  decltype(&::fluid_settings_setstr) settings_setstr;
  decltype(&::fluid_synth_cc) synth_cc;
  decltype(&::fluid_synth_noteoff) synth_noteoff;
  decltype(&::fluid_synth_noteon) synth_noteon;
  decltype(&::fluid_synth_pitch_bend) synth_pitch_bend;
  decltype(&::fluid_synth_program_change) synth_program_change;
  decltype(&::fluid_synth_sfload) synth_sfload;
  decltype(&::fluid_synth_system_reset) synth_system_reset;
  decltype(&::new_fluid_audio_driver) new_audio_driver;
  decltype(&::new_fluid_file_renderer) new_file_renderer;
  decltype(&::new_fluid_settings) new_settings;
  decltype(&::new_fluid_synth) new_synth;
};
const FluidSynthLibrary* fluid = nullptr;  // set once the library is open

// Opened with the first output; a failure is kept, so later outputs fail
// alike without trying again.
bool load_fluidsynth(std::string& error) {
  static std::string failure;
  static const FluidSynthLibrary* loaded = []() -> const FluidSynthLibrary* {
    static FluidSynthLibrary l;
    static std::unique_ptr<SharedLibrary> library = load_shared_library(CANTORIA_FLUIDSYNTH_LIBRARY, failure);
    const bool bound =
        library != nullptr &&
        bind_function(*library, "delete_fluid_audio_driver", l.delete_audio_driver, failure) &&
        bind_function(*library, "delete_fluid_file_renderer", l.delete_file_renderer, failure) &&
        bind_function(*library, "delete_fluid_settings", l.delete_settings, failure) &&
        bind_function(*library, "delete_fluid_synth", l.delete_synth, failure) &&
        bind_function(*library, "fluid_file_renderer_process_block", l.file_renderer_process_block,
                      failure) &&
        bind_function(*library, "fluid_is_soundfont", l.is_soundfont, failure) &&
        bind_function(*library, "fluid_set_log_function", l.set_log_function, failure) &&
        bind_function(*library, "fluid_settings_getnum", l.settings_getnum, failure) &&
        bind_function(*library, "fluid_settings_setint", l.settings_setint, failure) &&
        bind_function(*library, "fluid_settings_setstr", l.settings_setstr, failure) &&
        bind_function(*library, "fluid_synth_cc", l.synth_cc, failure) &&
        bind_function(*library, "fluid_synth_noteoff", l.synth_noteoff, failure) &&
        bind_function(*library, "fluid_synth_noteon", l.synth_noteon, failure) &&
        bind_function(*library, "fluid_synth_pitch_bend", l.synth_pitch_bend, failure) &&
        bind_function(*library, "fluid_synth_program_change", l.synth_program_change, failure) &&
        bind_function(*library, "fluid_synth_sfload", l.synth_sfload, failure) &&
        bind_function(*library, "fluid_synth_system_reset", l.synth_system_reset, failure) &&
        bind_function(*library, "new_fluid_audio_driver", l.new_audio_driver, failure) &&
        bind_function(*library, "new_fluid_file_renderer", l.new_file_renderer, failure) &&
        bind_function(*library, "new_fluid_settings", l.new_settings, failure) &&
        bind_function(*library, "new_fluid_synth", l.new_synth, failure);
    return bound ? &l : nullptr;
  }();
  fluid = loaded;
  error = failure;
  return loaded != nullptr;
}

const char* const kSoundfonts[] = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/soundfonts/default.sf2",
};

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

class FluidSynthOut final : public MidiOut {
 public:
  ~FluidSynthOut() override {
    if (renderer_) {
      render_until(now_ms() + kTailMs);
      fluid->delete_file_renderer(renderer_);
    }
    if (driver_) fluid->delete_audio_driver(driver_);
    if (synth_) fluid->delete_synth(synth_);
    if (settings_) fluid->delete_settings(settings_);
  }

  bool start(const MidiOptions& options, std::string& error) {
    settings_ = fluid->new_settings();
    if (!settings_) return fail(error, "FluidSynth settings could not be made");
    fluid->settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    if (!options.render_file.empty()) {
      fluid->settings_setstr(settings_, "audio.file.name", options.render_file.c_str());
      fluid->settings_setstr(settings_, "audio.file.type", "wav");
      fluid->settings_setstr(settings_, "player.timing-source", "sample");
      fluid->settings_setint(settings_, "synth.lock-memory", 0);
    }
    synth_ = fluid->new_synth(settings_);
    if (!synth_) return fail(error, "FluidSynth could not start");
    std::string font = options.soundfont;
    if (font.empty())
      for (const char* candidate : kSoundfonts)
        if (fluid->is_soundfont(candidate)) {
          font = candidate;
          break;
        }
    if (font.empty() || fluid->synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED)
      return fail(error, "no General MIDI soundfont could be loaded");
    if (!options.render_file.empty()) {
      renderer_ = fluid->new_file_renderer(synth_);
      if (!renderer_) return fail(error, "cannot write " + options.render_file);
      double rate = 44100;
      fluid->settings_getnum(settings_, "synth.sample-rate", &rate);
      rate_ = rate;
      rendered_until_ = now_ms();
      return true;
    }
    driver_ = fluid->new_audio_driver(settings_, synth_);
    if (!driver_) return fail(error, "no sound device for FluidSynth");
    return true;
  }

  int send(uint32_t message) override {
    if (renderer_) render_until(now_ms());
    const int status = static_cast<int>(message & 0xFF);
    const int channel = status & 0x0F;
    const int data1 = static_cast<int>((message >> 8) & 0x7F);
    const int data2 = static_cast<int>((message >> 16) & 0x7F);
    if (status < 0x80) return kMidiOk;  // a data byte alone: running status, nothing to do
    int rc = FLUID_OK;
    switch (status & 0xF0) {
      case 0x80:
        rc = fluid->synth_noteoff(synth_, channel, data1);
        break;
      case 0x90:
        rc = data2 ? fluid->synth_noteon(synth_, channel, data1, data2)
                   : fluid->synth_noteoff(synth_, channel, data1);
        // Releasing a note that does not sound is no fault.
        if (!data2) rc = FLUID_OK;
        break;
      case 0xB0:
        rc = fluid->synth_cc(synth_, channel, data1, data2);
        break;
      case 0xC0:
        rc = fluid->synth_program_change(synth_, channel, data1);
        break;
      case 0xE0:
        rc = fluid->synth_pitch_bend(synth_, channel, data1 | (data2 << 7));
        break;
      case 0xF0:
        if (status != 0xFF) return kMidiInvalidMessage;
        rc = fluid->synth_system_reset(synth_);
        break;
      default:
        return kMidiInvalidMessage;
    }
    return rc == FLUID_FAILED ? kMidiError : kMidiOk;
  }

 private:
  static constexpr int64_t kTailMs = 1000;  // the last notes ring out in the file

  bool fail(std::string& error, const std::string& why) {
    error = why;
    return false;
  }

  void render_until(int64_t ms) {
    const int period = 64;  // the renderer's block, audio.period-size by default
    const double blocks = (ms - rendered_until_) * rate_ / 1000.0 / period;
    for (int i = 0; i < static_cast<int>(blocks); ++i)
      if (fluid->file_renderer_process_block(renderer_) != FLUID_OK) break;
    if (blocks >= 1)
      rendered_until_ += static_cast<int64_t>(static_cast<int>(blocks) * period * 1000.0 / rate_);
  }

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  fluid_audio_driver_t* driver_ = nullptr;
  fluid_file_renderer_t* renderer_ = nullptr;
  double rate_ = 44100;
  int64_t rendered_until_ = 0;
};

void quiet(int, const char*, void*) {}

std::unique_ptr<MidiOut> open_fluidsynth(const MidiOptions& options, std::string& error) {
  if (!load_fluidsynth(error)) return nullptr;
  // FluidSynth reports on the standard error; the program tells its user
  // in its own words.
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid->set_log_function(level, quiet, nullptr);
  auto out = std::make_unique<FluidSynthOut>();
  if (!out->start(options, error)) return nullptr;
  return out;
}

}  // namespace

const MidiDriverDescriptor kFluidSynthMidiDriver = {"fluidsynth", open_fluidsynth};

}  // namespace cantoria::platform

#endif  // CANTORIA_HAVE_FLUIDSYNTH
