// Vidaria-light: the spoken video client. One executable holding its script
// as constant lines (made from vidaria-light.cnt at build time), run by the
// runtime like any script, with the runner's options.

#include "vidaria_program.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/script_files.h"
#include "platform/filesystem.h"
#include "service_addresses.h"

namespace vidaria {
extern const char* const kScriptLines[];
extern const std::size_t kScriptLineCount;

namespace {

// Creates a folder and the folders above it that are missing.
void make_directories(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    const bool separator = i == path.size() || path[i] == '/' || path[i] == '\\';
    if (!separator || path[i - 1] == ':' || path[i - 1] == '/' || path[i - 1] == '\\') continue;
    const std::string part = path.substr(0, i);
    if (!cantoria::platform::is_directory(part)) cantoria::platform::make_directory(part);
  }
}

void put_u32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put_u16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

// A short signal: a tone that jumps from one pitch to another at `change`
// seconds and fades, 16-bit mono at 22050 Hz.
std::string signal_wav(double first_hz, double second_hz, double change, double seconds) {
  constexpr uint32_t kRate = 22050;
  const auto frames = static_cast<uint32_t>(seconds * kRate);
  std::string out = "RIFF";
  put_u32(out, 36 + frames * 2);
  out += "WAVEfmt ";
  put_u32(out, 16);
  put_u16(out, 1);
  put_u16(out, 1);
  put_u32(out, kRate);
  put_u32(out, kRate * 2);
  put_u16(out, 2);
  put_u16(out, 16);
  out += "data";
  put_u32(out, frames * 2);
  double phase = 0;
  for (uint32_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += 2 * 3.14159265358979 * (t < change ? first_hz : second_hz) / kRate;
    const double value = 0.35 * std::sin(phase) * std::exp(-4 * t) * 32767;
    put_u16(out, static_cast<uint16_t>(static_cast<int16_t>(value)));
  }
  return out;
}

// The working folder as the starter prepares it, so that the program also
// runs when started directly: temp, downloads and the four signal sounds
// (a sound already there is kept).
void prepare_working_folder(cantoria::ConfigState& config) {
  namespace platform = cantoria::platform;
  for (const char* sub : {"temp", "downloads", "sons"})
    make_directories(cantoria::to_native_path(config, std::string("c:\\vidaria-light\\") + sub));
  struct Sound {
    const char* name;
    double first, second, change, seconds;
  };
  const Sound sounds[] = {{"hotkey.wav", 660, 1100, 0.12, 0.3},
                          {"removeuser.wav", 880, 440, 0.15, 0.35},
                          {"DoDoop9.wav", 523, 784, 0.1, 0.3},
                          {"msn_switching.wav", 1046, 1318, 0.2, 0.4}};
  for (const Sound& s : sounds) {
    const std::string path = cantoria::to_native_path(config, std::string("c:\\vidaria-light\\sons\\") + s.name);
    if (platform::file_size(path) > 0) continue;
    if (std::FILE* f = platform::open_file(path, "wb")) {
      const std::string wav = signal_wav(s.first, s.second, s.change, s.seconds);
      std::fwrite(wav.data(), 1, wav.size(), f);
      std::fclose(f);
    }
  }
}

}  // namespace

int run_vidaria(const cantoria::LaunchProgram& program, int argc, char** argv) {
  using namespace cantoria;
  LaunchOptions options;
  if (int status = 0; !read_launch_command_line(program, argc, argv, options, status)) return status;
  return launch(program, options, argv[0], [](Runtime& rt, std::vector<std::string>& lines) {
    const ServiceAddresses addresses = read_service_addresses(rt.config);
    prepare_working_folder(rt.config);
    lines.reserve(kScriptLineCount);
    for (std::size_t i = 0; i < kScriptLineCount; ++i)
      lines.push_back(fill_service_addresses(kScriptLines[i], addresses));
    return true;
  });
}

}  // namespace vidaria
