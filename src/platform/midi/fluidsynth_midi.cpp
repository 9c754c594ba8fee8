// MIDI on FluidSynth with a General MIDI soundfont, played through the
// sound device, or rendered into a WAV file as fast as the messages come
// (the time between messages is kept, so the file sounds as it was played).
#if defined(CANTORIA_HAVE_FLUIDSYNTH)
#include <fluidsynth.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/midi.h"

namespace cantoria::platform {
namespace {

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
      delete_fluid_file_renderer(renderer_);
    }
    if (driver_) delete_fluid_audio_driver(driver_);
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }

  bool start(const MidiOptions& options, std::string& error) {
    settings_ = new_fluid_settings();
    if (!settings_) return fail(error, "FluidSynth settings could not be made");
    fluid_settings_setint(settings_, "synth.dynamic-sample-loading", 1);
    if (!options.render_file.empty()) {
      fluid_settings_setstr(settings_, "audio.file.name", options.render_file.c_str());
      fluid_settings_setstr(settings_, "audio.file.type", "wav");
      fluid_settings_setstr(settings_, "player.timing-source", "sample");
      fluid_settings_setint(settings_, "synth.lock-memory", 0);
    }
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return fail(error, "FluidSynth could not start");
    std::string font = options.soundfont;
    if (font.empty())
      for (const char* candidate : kSoundfonts)
        if (fluid_is_soundfont(candidate)) {
          font = candidate;
          break;
        }
    if (font.empty() || fluid_synth_sfload(synth_, font.c_str(), 1) == FLUID_FAILED)
      return fail(error, "no General MIDI soundfont could be loaded");
    if (!options.render_file.empty()) {
      renderer_ = new_fluid_file_renderer(synth_);
      if (!renderer_) return fail(error, "cannot write " + options.render_file);
      double rate = 44100;
      fluid_settings_getnum(settings_, "synth.sample-rate", &rate);
      rate_ = rate;
      rendered_until_ = now_ms();
      return true;
    }
    driver_ = new_fluid_audio_driver(settings_, synth_);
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
        rc = fluid_synth_noteoff(synth_, channel, data1);
        break;
      case 0x90:
        rc = data2 ? fluid_synth_noteon(synth_, channel, data1, data2)
                   : fluid_synth_noteoff(synth_, channel, data1);
        // Releasing a note that does not sound is no fault.
        if (!data2) rc = FLUID_OK;
        break;
      case 0xB0:
        rc = fluid_synth_cc(synth_, channel, data1, data2);
        break;
      case 0xC0:
        rc = fluid_synth_program_change(synth_, channel, data1);
        break;
      case 0xE0:
        rc = fluid_synth_pitch_bend(synth_, channel, data1 | (data2 << 7));
        break;
      case 0xF0:
        if (status != 0xFF) return kMidiInvalidMessage;
        rc = fluid_synth_system_reset(synth_);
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
      if (fluid_file_renderer_process_block(renderer_) != FLUID_OK) break;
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
  // FluidSynth reports on the standard error; the program tells its user
  // in its own words.
  for (int level : {FLUID_PANIC, FLUID_ERR, FLUID_WARN, FLUID_INFO, FLUID_DBG})
    fluid_set_log_function(level, quiet, nullptr);
  auto out = std::make_unique<FluidSynthOut>();
  if (!out->start(options, error)) return nullptr;
  return out;
}

}  // namespace

const MidiDriverDescriptor kFluidSynthMidiDriver = {"fluidsynth", open_fluidsynth};

}  // namespace cantoria::platform

#endif  // CANTORIA_HAVE_FLUIDSYNTH
