// sd_brisa: Brisa as a speech-dispatcher output module.
//
// speech-dispatcher starts it as `sd_brisa CONFIG` and talks to it in lines
// on standard input and output: INIT, AUDIO, SET, LIST VOICES, SPEAK, CHAR,
// KEY, SOUND_ICON, STOP, PAUSE, LOGLEVEL, DEBUG, QUIT. Each text is
// synthesised whole and its audio handed back to speech-dispatcher, which
// plays it, framed by the BEGIN and END events. With CANTORIA_SPEECHD_WAV
// set to a file name the audio goes to that WAV file instead (all texts of
// the session, one after the other), for tests and for listening later.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "brisa/brisa.h"
#include "brisa/pipeline.h"
#include "platform/headless/headless.h"
#include "platform/locations.h"
#include "platform/programs.h"
#include "sound/wav_format.h"
#include "text/encoding.h"

namespace {

using namespace cantoria;

constexpr int kSampleRate = 16000;

struct Settings {
  std::string data_dir;
  std::string voice = "br4";
};

std::string program_dir() {
  const std::string path = platform::executable_path();
  if (path.empty()) return ".";
  return path.substr(0, path.rfind('/'));
}

// Lines `Key "value"` (or `Key value`); '#' starts a comment.
void read_config(const char* path, Settings& s) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const size_t end_key = line.find_first_of(" \t", start);
    if (end_key == std::string::npos) continue;
    const std::string key = line.substr(start, end_key - start);
    std::string value = line.substr(line.find_first_not_of(" \t", end_key) == std::string::npos
                                        ? line.size()
                                        : line.find_first_not_of(" \t", end_key));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r'))
      value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (key == "BrisaData")
      s.data_dir = value;
    else if (key == "BrisaVoice")
      s.voice = value;
  }
}

std::string find_data_dir() {
  const std::string here = program_dir();
  for (const std::string& dir :
       {here, here + "/../../share/cantoria/brisa", here + "/../share/cantoria/brisa"}) {
    std::error_code ec;
    if (std::filesystem::exists(dir + "/portug.nrl", ec)) return dir;
  }
  return here;
}

void reply(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

// The lines up to the one holding a single dot; a leading doubled dot
// stands for a dot.
bool read_block(std::vector<std::string>& lines) {
  lines.clear();
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == ".") return true;
    if (line.size() >= 2 && line[0] == '.' && line[1] == '.') line.erase(0, 1);
    lines.push_back(line);
  }
  return false;
}

// The words of an SSML text: tags dropped, the five entities decoded.
std::string plain_text(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& l : lines) joined += l + " ";
  std::string out;
  for (size_t i = 0; i < joined.size(); ++i) {
    const char c = joined[i];
    if (c == '<') {
      const size_t close = joined.find('>', i);
      if (close == std::string::npos) break;
      i = close;
      out += ' ';
      continue;
    }
    if (c == '&') {
      static const std::pair<const char*, char> kEntities[] = {
          {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}};
      bool decoded = false;
      for (const auto& [name, ch] : kEntities) {
        const std::string n = name;
        if (joined.compare(i, n.size(), n) == 0) {
          out += ch;
          i += n.size() - 1;
          decoded = true;
          break;
        }
      }
      if (decoded) continue;
    }
    out += c;
  }
  return out;
}

// The audio to speech-dispatcher: newline and 0x7D escaped by 0x7D and the
// byte with its bit 5 flipped.
void send_audio(const std::vector<uint8_t>& pcm) {
  if (pcm.empty()) return;
  std::string msg = "705-bits=16\n705-num_channels=1\n705-sample_rate=" + std::to_string(kSampleRate) +
                    "\n705-num_samples=" + std::to_string(pcm.size() / 2) + "\n705-AUDIO";
  msg += '\0';
  for (const uint8_t b : pcm) {
    if (b == '\n' || b == 0x7D) {
      msg += static_cast<char>(0x7D);
      msg += static_cast<char>(b ^ 0x20);
    } else {
      msg += static_cast<char>(b);
    }
  }
  msg += "\n705 AUDIO";
  reply(msg);
}

void write_wav(const std::string& path, const std::vector<uint8_t>& pcm) {
  uint8_t header[kWavHeaderSize];
  make_wav_header(header, static_cast<uint32_t>(pcm.size()), kSampleRate, 1, 16, wav_frame_size(1, 16));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
}

int setting_number(const std::string& value) {
  char* end = nullptr;
  const long v = std::strtol(value.c_str(), &end, 10);
  if (end == value.c_str()) return 0;
  return static_cast<int>(std::max(-100L, std::min(100L, v)));
}

}  // namespace

int main(int argc, char** argv) {
  // The speech server gone: writing the answer fails, the module ends by its input.
  cantoria::platform::ignore_broken_pipe_signal();
  Settings settings;
  if (argc > 1) read_config(argv[1], settings);
  if (settings.data_dir.empty()) settings.data_dir = find_data_dir();
  const char* wav_env = std::getenv("CANTORIA_SPEECHD_WAV");
  const std::string wav_path = wav_env ? wav_env : "";

  BrisaRuntime rt(platform::make_headless_platform({.fast_clock = true}));
  rt.brisa.show_message = [](std::string_view m) { std::cerr << "sd_brisa: " << cp1252_to_utf8(m) << '\n'; };
  std::vector<uint8_t> pcm;      // of the text being spoken
  std::vector<uint8_t> session;  // everything, for the WAV file
  rt.brisa.play_image = [&pcm](const uint8_t* image, size_t size) {
    if (size > kWavHeaderSize) pcm.insert(pcm.end(), image + kWavHeaderSize, image + size);
    return true;
  };
  bool started = false;
  int rate = 0, pitch = 0;
  std::vector<std::string> block;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "INIT") {
      const std::string base = settings.data_dir + "/portug";
      started = synth_start(rt, settings.voice, base + ".nrl", base + ".exc", base + ".dfn", base + ".pro",
                            base + ".abr");
      if (started) {
        reply("299-Brisa pronta\n299 OK LOADED SUCCESSFULLY");
      } else {
        reply("399-Brisa: sem dados em " + settings.data_dir + " ou sem a voz " + settings.voice +
              "\n399 ERR CANT INIT MODULE");
      }
    } else if (line == "AUDIO") {
      reply("207 OK RECEIVING AUDIO SETTINGS");
      read_block(block);
      reply("203 OK AUDIO INITIALIZED");
    } else if (line == "LOGLEVEL") {
      reply("207 OK RECEIVING LOGLEVEL SETTINGS");
      read_block(block);
      reply("203 OK LOGLEVEL SET");
    } else if (line.rfind("DEBUG", 0) == 0) {
      reply(line.find("ON") != std::string::npos ? "200 OK DEBUGGING ON" : "200 OK DEBUGGING OFF");
    } else if (line == "SET") {
      reply("203 OK RECEIVING SETTINGS");
      read_block(block);
      for (const std::string& s : block) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
        if (key == "rate")
          rate = setting_number(value);
        else if (key == "pitch")
          pitch = setting_number(value);
      }
      reply("203 OK SETTINGS RECEIVED");
    } else if (line == "LIST VOICES") {
      reply("200-brisa\tpt-BR\tnone\n200 OK VOICE LIST SENT");
    } else if (line == "SPEAK" || line == "CHAR" || line == "KEY" || line == "SOUND_ICON") {
      reply("202 OK SEND DATA");
      if (!read_block(block)) break;
      reply("200 OK SPEAKING");
      std::string text = line == "SPEAK" ? plain_text(block) : (block.empty() ? "" : block.front());
      if (line == "KEY")
        for (char& c : text)
          if (c == '_') c = ' ';
      reply("701 BEGIN");
      if (started && line != "SOUND_ICON") {
        // speech-dispatcher's -100..100 onto the synthesiser's own -10..10.
        synth_set_factors(rt, brisa_pitch_factor(pitch / 10), brisa_duration_factor(rate / 10));
        pcm.clear();
        synth_speak(rt, utf8_to_cp1252(text));
        if (wav_path.empty()) {
          send_audio(pcm);
        } else {
          session.insert(session.end(), pcm.begin(), pcm.end());
          write_wav(wav_path, session);
        }
      }
      reply("702 END");
    } else if (line == "STOP" || line == "PAUSE") {
      // Each text is spoken whole before the next command is read: by now
      // nothing is left to stop.
    } else if (line == "QUIT") {
      reply("210 OK QUIT");
      break;
    } else if (!line.empty()) {
      reply("300 ERR UNKNOWN COMMAND");
    }
  }
  if (started) synth_stop(rt);
  return 0;
}
