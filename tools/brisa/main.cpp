// brisa: the synthesiser on its own, to hear it and to look inside it.
//
//   brisa [options] --words [TEXT]    the words each line is read as, one line out per line in
//   brisa [options] --phones [TEXT]   each word and its phones ("word<TAB>phones")
//   brisa [options] --pho [TEXT]      the MBROLA lines
//   brisa [options] --wav FILE [TEXT] the audio as a 16 kHz WAV file
//   brisa [options] --say [TEXT]      speaks through the sound device
// options: --data DIR (the data files; default: the program's own folder),
//          --voice NAME|PATH (the MBROLA voice: br1 to br4 or a file, default br4),
//          --speed N, --pitch N (as VELOCIDADE and TOM of SERVFALA).
// Without TEXT every line of standard input is one utterance. Input is UTF-8
// (Windows-1252 when it is not valid UTF-8); output is UTF-8.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "brisa/brisa.h"
#include "brisa/pipeline.h"
#include "brisa/voices.h"
#include "console/console.h"
#include "platform/headless/headless.h"
#include "platform/locations.h"
#include "sound/wav_format.h"
#include "sound/wav_player.h"
#include "text/cp1252.h"
#include "text/encoding.h"
#include "text/readable.h"

namespace {

using namespace cantoria;

enum class Mode { None, Words, Phones, Pho, Wav, Say };

struct Options {
  Mode mode = Mode::None;
  std::string data_dir;
  std::string voice = "br4";
  std::string wav_path;
  int speed = 0, pitch = 0;
  std::vector<std::string> words;
};

int usage() {
  std::cerr << "uso: brisa [--data PASTA] [--voice VOZ] [--speed N] [--pitch N]\n"
               "             (--words | --phones | --pho | --wav ARQUIVO | --say) [TEXTO]\n";
  return 2;
}

std::string program_dir() {
  const std::string path = platform::executable_path();
  if (path.empty()) return ".";
  return path.substr(0, path.rfind('/'));
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    std::string number;
    if (a == "--words")
      o.mode = Mode::Words;
    else if (a == "--phones")
      o.mode = Mode::Phones;
    else if (a == "--pho")
      o.mode = Mode::Pho;
    else if (a == "--say")
      o.mode = Mode::Say;
    else if (a == "--wav") {
      o.mode = Mode::Wav;
      if (!value(o.wav_path)) return false;
    } else if (a == "--data") {
      if (!value(o.data_dir)) return false;
    } else if (a == "--voice") {
      if (!value(o.voice)) return false;
    } else if (a == "--speed" || a == "--pitch") {
      if (!value(number)) return false;
      (a == "--speed" ? o.speed : o.pitch) = std::atoi(number.c_str());
    } else if (a.rfind("--", 0) == 0) {
      return false;
    } else {
      o.words.push_back(a);
    }
  }
  return o.mode != Mode::None;
}

std::string to_script_text(const std::string& utf8) {
  return utf8_to_readable_cp1252(utf8);
}

// "word<TAB>phones" for each written word: a word the normaliser splits
// (hyphens, digits, spelled letters) keeps all its phones on its own line.
void print_phones(BrisaRuntime& rt, const std::string& line) {
  size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    const size_t start = p;
    while (p < line.size() && line[p] != ' ' && line[p] != '\t') ++p;
    if (p == start) break;
    const std::string word = line.substr(start, p - start);
    std::string phones;
    bool in_word = false;
    for (const std::string& l : synth_transcription(rt, word)) {
      if (!l.empty() && l[0] == ';') {
        const size_t bar = l.find('|');
        in_word = bar != std::string::npos && bar + 1 < l.size();
        continue;
      }
      if (!in_word || l.empty() || l[0] == '_') continue;
      if (!phones.empty()) phones += ' ';
      phones += l;
    }
    std::cout << cp1252_to_utf8(word) << '\t' << cp1252_to_utf8(phones) << '\n';
  }
}

// The words of the line as the synthesiser will say them, blank-separated:
// the tokens that are words, without the punctuation that only shapes the
// melody.
void print_words(BrisaRuntime& rt, const std::string& line) {
  const std::string normalised = brisa::normalise_text(rt.brisa.abbreviations, line);
  std::string words;
  for (const brisa::Token& token : brisa::make_tokens(rt.brisa.prosody, normalised)) {
    if (token.text.empty() || !text::is_text_letter(token.text[0])) continue;
    if (!words.empty()) words += ' ';
    words += token.text;
  }
  std::cout << cp1252_to_utf8(words) << '\n';
}

void write_wav(const std::string& path, const std::vector<uint8_t>& pcm) {
  uint8_t header[kWavHeaderSize];
  make_wav_header(header, static_cast<uint32_t>(pcm.size()), 16000, 1, 16, wav_frame_size(1, 16));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(pcm.data()), static_cast<std::streamsize>(pcm.size()));
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, o)) return usage();
  if (o.data_dir.empty()) o.data_dir = program_dir();
  const std::string base = o.data_dir + "/portug";

  // Speaking aloud needs a sound device, which comes with a window or a
  // terminal; every other mode writes its output and waits for nothing.
  std::unique_ptr<platform::Platform> chosen;
  if (o.mode == Mode::Say) {
    std::string error;
    platform::PlatformOptions options;
    options.backends = {"sdl", "terminal"};
    chosen = platform::make_platform(options, error);
    if (!chosen || std::string_view(chosen->audio_name) == "null") {
      std::cerr << "brisa: sem dispositivo de som" << (error.empty() ? "" : ": " + error) << '\n';
      return 1;
    }
  } else {
    chosen = platform::make_headless_platform({.fast_clock = true});
  }
  BrisaRuntime rt(std::move(chosen));
  rt.brisa.show_message = [](std::string_view m) { std::cerr << cp1252_to_utf8(m) << '\n'; };
  synth_set_factors(rt, brisa_pitch_factor(o.pitch), brisa_duration_factor(o.speed));
  const bool needs_voice = o.mode == Mode::Wav || o.mode == Mode::Say;
  // Each Brazilian voice has a diphone list of its own.
  const std::string diphones = voice_diphone_list(base, o.voice);
  const bool ok = needs_voice ? synth_start(rt, o.voice, base + ".nrl", base + ".exc", diphones, base + ".pro",
                                            base + ".abr")
                              : synth_load_data(rt, base + ".nrl", base + ".exc", diphones, base + ".pro",
                                                base + ".abr");
  if (!ok) {
    std::cerr << "brisa: não foi possível iniciar o sintetizador (dados em " << o.data_dir  // utf8-literal
              << ", voz " << o.voice << ")\n";
    return 1;
  }

  std::vector<uint8_t> pcm;
  if (o.mode == Mode::Wav) {
    rt.brisa.play_image = [&pcm](const uint8_t* image, size_t size) {
      if (size > kWavHeaderSize) pcm.insert(pcm.end(), image + kWavHeaderSize, image + size);
      return true;
    };
  }
  auto handle = [&](const std::string& utf8) {
    const std::string text = to_script_text(utf8);
    switch (o.mode) {
      case Mode::Words:
        print_words(rt, text);
        break;
      case Mode::Phones:
        print_phones(rt, text);
        break;
      case Mode::Pho:
        for (const auto& piece : synth_phone_lines(rt, text))
          for (const std::string& l : piece) std::cout << cp1252_to_utf8(l) << '\n';
        break;
      case Mode::Wav:
      case Mode::Say:
        if (!synth_speak(rt, text)) std::cerr << "brisa: o MBROLA relatou um erro\n";
        if (o.mode == Mode::Say) wav_wait(rt);
        break;
      case Mode::None:
        break;
    }
  };

  if (!o.words.empty()) {
    std::string text;
    for (const std::string& w : o.words) text += (text.empty() ? "" : " ") + w;
    handle(text);
  } else {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      handle(line);
    }
  }
  if (o.mode == Mode::Wav) write_wav(o.wav_path, pcm);
  synth_stop(rt);
  return 0;
}
