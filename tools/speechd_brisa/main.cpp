// sd_brisa: Brisa as a speech-dispatcher output module.
//
// speech-dispatcher starts it as `sd_brisa CONFIG` and talks to it in lines
// on standard input and output: INIT, AUDIO, SET, LIST VOICES, SPEAK, CHAR,
// KEY, SOUND_ICON, STOP, PAUSE, LOGLEVEL, DEBUG, QUIT. A text is
// synthesised piece by piece (a clause or a sentence at a time), each
// piece's audio handed back to speech-dispatcher as soon as it is made,
// framed by the BEGIN and END events; a STOP or PAUSE that arrives
// meanwhile ends the text after the piece in hand (the STOP or PAUSE event
// instead of END). Commands are read by a thread of their own so they are
// seen while a text is synthesised. With CANTORIA_SPEECHD_WAV set to a file
// name the audio goes to that WAV file instead (all texts of the session,
// one after the other), for tests and for listening later.
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "brisa/brisa.h"
#include "brisa/pipeline.h"
#include "brisa/voices.h"
#include "platform/filesystem.h"
#include "platform/headless/headless.h"
#include "platform/locations.h"
#include "platform/programs.h"
#include "sound/wav_format.h"
#include "text/encoding.h"
#include "text/readable.h"

namespace {

using namespace cantoria;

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

// Standard input, read line by line by a thread of its own: the main loop
// takes the lines in order, and the synthesis looks for a STOP or PAUSE
// while it works.
class Commands {
 public:
  Commands() {
    std::thread([this] {
      std::string line;
      while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(std::move(line));
        ready_.notify_one();
      }
      const std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
      ready_.notify_one();
    }).detach();
  }
  // The next line; nothing once the input has ended.
  std::optional<std::string> next() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_.wait(lock, [this] { return !lines_.empty() || ended_; });
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }
  // Takes a STOP or PAUSE waiting at the front: its name, or empty.
  std::string take_interruption() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (lines_.empty() || (lines_.front() != "STOP" && lines_.front() != "PAUSE")) return {};
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::string> lines_;
  bool ended_ = false;
};

// The lines up to the one holding a single dot; a leading doubled dot
// stands for a dot.
bool read_block(Commands& commands, std::vector<std::string>& lines) {
  lines.clear();
  while (const std::optional<std::string> line = commands.next()) {
    if (*line == ".") return true;
    if (line->size() >= 2 && (*line)[0] == '.' && (*line)[1] == '.')
      lines.push_back(line->substr(1));
    else
      lines.push_back(*line);
  }
  return false;
}

// The code point of a numeric character reference's digits ("233" or
// "xE9"); 0 when they are not one (empty, too long, a surrogate, past
// U+10FFFF, or the null character).
uint32_t reference_code_point(std::string_view digits) {
  const bool hex = !digits.empty() && (digits[0] == 'x' || digits[0] == 'X');
  if (hex) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 8) return 0;
  uint32_t cp = 0;
  for (const char c : digits) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return 0;
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
    if (cp > 0x10FFFF) return 0;
  }
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return cp;
}

// The words of an SSML text (UTF-8): tags dropped, the five named entities
// and the numeric references (&#233; &#xE9;) decoded; a reference that is
// not one stays as written.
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
      if (i + 1 < joined.size() && joined[i + 1] == '#') {
        const size_t semicolon = joined.find(';', i + 2);
        if (semicolon != std::string::npos && semicolon - i <= 12) {
          if (const uint32_t cp = reference_code_point(std::string_view(joined).substr(i + 2, semicolon - i - 2))) {
            append_utf8(out, cp);
            i = semicolon;
            continue;
          }
        }
      }
    }
    out += c;
  }
  return out;
}

// The audio to speech-dispatcher: newline and 0x7D escaped by 0x7D and the
// byte with its bit 5 flipped.
void send_audio(const std::vector<uint8_t>& pcm, uint32_t rate) {
  if (pcm.empty()) return;
  std::string msg = "705-bits=16\n705-num_channels=1\n705-sample_rate=" + std::to_string(rate) +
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

void write_wav(const std::string& path, const std::vector<uint8_t>& pcm, uint32_t rate) {
  uint8_t header[kWavHeaderSize];
  make_wav_header(header, static_cast<uint32_t>(pcm.size()), rate, 1, 16, wav_frame_size(1, 16));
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
  std::vector<uint8_t> session;  // everything, for the WAV file
  Commands commands;
  std::string interruption;  // the STOP or PAUSE that ended the text being spoken
  // Each piece of audio goes out as soon as it is made, unless a STOP or
  // PAUSE has come: then the synthesis is told to end the text.
  rt.brisa.play_image = [&](const uint8_t* image, size_t size) {
    if (interruption.empty()) interruption = commands.take_interruption();
    if (!interruption.empty()) return false;
    if (size <= kWavHeaderSize) return true;
    const std::vector<uint8_t> piece(image + kWavHeaderSize, image + size);
    // The rate of the voice in use, as the image's header states it.
    const uint32_t rate = image[24] | image[25] << 8 | image[26] << 16 | uint32_t(image[27]) << 24;
    if (wav_path.empty()) {
      send_audio(piece, rate);
    } else {
      session.insert(session.end(), piece.begin(), piece.end());
      write_wav(wav_path, session, rate);
    }
    return true;
  };
  auto installed = [&rt](std::string_view voice) {
    return platform::is_file(resolve_mbrola_database(rt, voice));
  };
  std::string voice = settings.voice;
  auto start = [&](const std::string& name) {
    const std::string base = settings.data_dir + "/portug";
    return synth_start(rt, name, base + ".nrl", base + ".exc", voice_diphone_list(base, name), base + ".pro",
                       base + ".abr");
  };
  bool started = false;
  int rate = 0, pitch = 0;
  std::vector<std::string> block;
  while (const std::optional<std::string> next = commands.next()) {
    const std::string& line = *next;
    if (line == "INIT") {
      started = start(voice);
      if (started) {
        reply("299-Brisa pronta com a voz " + voice + "\n299 OK LOADED SUCCESSFULLY");
      } else if (!installed(voice)) {
        const BrazilianVoice* known = find_brazilian_voice(voice);
        reply("399-Brisa: a voz " + voice + " do MBROLA não está instalada" +  // utf8-literal
              (known ? std::string(" (pacote ") + known->package + ")" : std::string()) +
              "\n399 ERR CANT INIT MODULE");
      } else {
        reply("399-Brisa: sem dados em " + settings.data_dir + "\n399 ERR CANT INIT MODULE");
      }
    } else if (line == "AUDIO") {
      reply("207 OK RECEIVING AUDIO SETTINGS");
      read_block(commands, block);
      reply("203 OK AUDIO INITIALIZED");
    } else if (line == "LOGLEVEL") {
      reply("207 OK RECEIVING LOGLEVEL SETTINGS");
      read_block(commands, block);
      reply("203 OK LOGLEVEL SET");
    } else if (line.rfind("DEBUG", 0) == 0) {
      reply(line.find("ON") != std::string::npos ? "200 OK DEBUGGING ON" : "200 OK DEBUGGING OFF");
    } else if (line == "SET") {
      reply("203 OK RECEIVING SETTINGS");
      read_block(commands, block);
      std::string wanted;
      for (const std::string& s : block) {
        const size_t eq = s.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = s.substr(0, eq), value = s.substr(eq + 1);
        if (key == "rate")
          rate = setting_number(value);
        else if (key == "pitch")
          pitch = setting_number(value);
        else if (key == "synthesis_voice" && find_brazilian_voice(value))
          wanted = find_brazilian_voice(value)->name;
      }
      // A voice named from the list (speech-dispatcher's voice types are
      // left alone: its default type would override the configured voice).
      // Taken when it is installed, else the current one stays.
      if (!wanted.empty() && wanted != voice) {
        if (!installed(wanted)) {
          std::cerr << "sd_brisa: a voz " << wanted << " não está instalada; continua a voz " << voice  // utf8-literal
                    << '\n';
        } else if (!started || start(wanted)) {
          voice = wanted;
        } else {
          started = start(voice);
        }
      }
      reply("203 OK SETTINGS RECEIVED");
    } else if (line == "LIST VOICES") {
      std::string list;
      for (const BrazilianVoice& v : brazilian_voices())
        if (installed(v.name)) list += std::string("200-") + v.name + "\tpt-BR\tnone\n";
      reply(list + "200 OK VOICE LIST SENT");
    } else if (line == "SPEAK" || line == "CHAR" || line == "KEY" || line == "SOUND_ICON") {
      reply("202 OK SEND DATA");
      if (!read_block(commands, block)) break;
      reply("200 OK SPEAKING");
      std::string text = line == "SPEAK" ? plain_text(block) : (block.empty() ? "" : block.front());
      if (line == "KEY")
        for (char& c : text)
          if (c == '_') c = ' ';
      reply("701 BEGIN");
      interruption.clear();
      if (started && line != "SOUND_ICON") {
        // speech-dispatcher's -100..100 onto the synthesiser's own -10..10.
        synth_set_factors(rt, brisa_pitch_factor(pitch / 10), brisa_duration_factor(rate / 10));
        synth_speak(rt, utf8_to_readable_cp1252(text));
      }
      if (interruption.empty()) interruption = commands.take_interruption();
      reply(interruption == "STOP" ? "703 STOP" : interruption == "PAUSE" ? "704 PAUSE" : "702 END");
    } else if (line == "STOP" || line == "PAUSE") {
      // Nothing is being spoken: nothing to stop.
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
