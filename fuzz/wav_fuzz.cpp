// WAV input of any shape: the image parser, the file chunk walker (through
// a real file played into the headless capture sink) and the pitch-period
// cutter must give -1 or silence, never read past what they were given.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "console/console.h"
#include "platform/headless/headless.h"
#include "platform/headless/headless_audio.h"
#include "private_folder.h"
#include "runtime/runtime.h"
#include "sound/wav_player.h"

namespace {

using namespace cantoria;

Runtime& runtime() {
  static std::unique_ptr<Runtime> rt = [] {
    auto r = std::make_unique<Runtime>(platform::make_headless_platform({.fast_clock = true}));
    r->config.file_override = fuzzing::private_empty_file("Sonara.ini");
    console_module_start(*r);
    return r;
  }();
  return *rt;
}

const std::string& file_path() {
  static const std::string path = fuzzing::private_folder() + "/som.wav";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The image parser sees exactly the input, in its own allocation, so a
  // read past the end is caught.
  std::vector<uint8_t> image(data, data + size);
  WavLayout layout;
  if (wav_parse_image(image.data(), image.size(), layout)) {
    if (layout.data_offset + layout.data_size > image.size()) __builtin_trap();
  }

  Runtime& rt = runtime();
  rt.wav.cut_speech = size > 0 && (data[0] & 1);
  rt.wav.fast_sound = size > 0 && (data[0] & 2);
  wav_play_image(rt, image.data(), image.size());
  wav_stop(rt);

  if (std::FILE* f = std::fopen(file_path().c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    wav_play_file(rt, file_path());
  }
  wav_stop(rt);
  static_cast<platform::HeadlessAudio&>(*rt.platform->audio).clear_captured();

  // The cutter on the raw bytes as 8-bit and as 16-bit sound at both rates.
  for (uint16_t bits : {uint16_t(8), uint16_t(16)}) {
    for (uint32_t rate : {11025u, 16000u}) {
      std::vector<uint8_t> samples(data, data + size);
      const size_t n = wav_cut_block(samples.data(), samples.size(), bits, rate);
      if (n > samples.size()) __builtin_trap();
    }
  }
  return 0;
}
