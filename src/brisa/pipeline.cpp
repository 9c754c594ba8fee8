#include "brisa/pipeline.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "brisa/brisa.h"
#include "brisa/voices.h"
#include "config/config.h"
#include "config/script_files.h"
#include "console/console.h"
#include "platform/file_paths.h"
#include "platform/filesystem.h"
#include "sound/wav_format.h"
#include "sound/wav_player.h"
#include "text/cp1252.h"
#include "text/literal.h"

namespace cantoria {

namespace {

constexpr size_t kReadSamples = 64000;    // what one read from MBROLA may deliver
constexpr size_t kHandOverBytes = 64000;  // audio collected before it goes to the player
constexpr size_t kMinimumImageBytes = 256;
// The first audio goes to the player as soon as this much is ready (a
// quarter of a second), so speech starts while the rest is synthesised.
constexpr size_t kFirstImageBytes = 8192;
constexpr uint32_t kRate = 16000;  // a voice's rate when nothing else is known
// A piece of text is synthesised and handed over as one utterance. The
// first ends at the first clause so speech starts at once; later ones end
// at sentence marks, or at a clause once they are long, or by force.
constexpr size_t kClauseCutTokens = 12;
constexpr size_t kForcedCutTokens = 80;

// The voice's own format, 16-bit mono; its header states the true frame size.
constexpr uint16_t kBits = 16;

// The speech layer makes these spoken; alone, Brisa writes them on a line.
void show(BrisaRuntime& rt, std::string_view message) {
  if (rt.brisa.show_message) {
    rt.brisa.show_message(message);
  } else {
    console_write(rt, std::string(message) + "\r\n");
  }
}

std::string native(BrisaRuntime& rt, std::string_view path) {
  return to_native_path(rt.config, path);
}

bool is_sentence_mark(const brisa::Token& t) {
  return t.word_class == "--" && t.text.empty();
}
bool is_clause_mark(const brisa::Token& t) {
  return t.text.size() == 1 && std::string_view(",;:()").find(t.text[0]) != std::string_view::npos;
}

struct Piece {
  size_t begin, end;
};

std::vector<Piece> cut_into_pieces(const std::vector<brisa::Token>& tokens) {
  std::vector<Piece> pieces;
  size_t start = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const size_t count = i + 1 - start;
    const bool first = pieces.empty();
    const bool cut = (is_sentence_mark(tokens[i]) && i > start) ||
                     (is_clause_mark(tokens[i]) && (first || count >= kClauseCutTokens)) ||
                     count >= kForcedCutTokens;
    if (cut && i + 1 < tokens.size()) {
      pieces.push_back({start, i + 1});
      start = i + 1;
    }
  }
  if (start < tokens.size()) pieces.push_back({start, tokens.size()});
  return pieces;
}

// Silence around an utterance: before the first sound it is latency at
// every key, after the last it only delays what comes next. Pauses between
// sentences inside the text stay as the prosody made them.
constexpr int kLeadingSilenceMs = 2;
constexpr int kTrailingSilenceMs = 60;

bool is_pause_line(const std::string& line) {
  return line.size() >= 2 && line[0] == '_' && line[1] == ' ';
}

// The duration field of a pause line set to at most `ms`.
void cap_pause(std::string& line, int ms) {
  const size_t start = 2;
  size_t end = line.find(' ', start);
  if (end == std::string::npos) end = line.size();
  const int current = std::atoi(line.c_str() + start);
  if (current > ms) line.replace(start, end - start, std::to_string(ms));
}

// Leading pauses of the first piece and trailing pauses of the last one are
// shortened; the first and last pause lines stay so the voice starts and
// ends on silence.
void trim_outer_silence(std::vector<std::string>& lines, bool first, bool last) {
  if (first) {
    bool kept = false;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].empty() || lines[i][0] == ';') continue;
      if (!is_pause_line(lines[i])) break;
      if (kept) {
        lines[i].clear();
      } else {
        cap_pause(lines[i], kLeadingSilenceMs);
        kept = true;
      }
    }
  }
  if (last) {
    bool kept = false;
    for (size_t i = lines.size(); i-- > 0;) {
      if (lines[i].empty() || lines[i][0] == ';') continue;
      if (!is_pause_line(lines[i])) break;
      if (kept) {
        lines[i].clear();
      } else {
        cap_pause(lines[i], kTrailingSilenceMs);
        kept = true;
      }
    }
  }
}

struct FrontEndPiece {
  std::vector<std::string> transcription;
  std::vector<std::string> mbrola_lines;
};

// Runs the front-end piece by piece, so a long text never holds more than
// one piece's lines at a time; fn(piece, last) gets each in order and
// returns false to stop.
template <typename Fn>
void for_each_piece(BrisaRuntime& rt, std::string_view text, bool with_prosody, Fn fn) {
  BrisaState& b = rt.brisa;
  const std::string normalised =
      brisa::normalise_text(b.abbreviations, text, rt.config.variant.backslash_name);
  const std::vector<brisa::Token> tokens = brisa::make_tokens(b.prosody, normalised);
  const std::vector<Piece> pieces = cut_into_pieces(tokens);
  char level = '5';
  for (size_t n = 0; n < pieces.size(); ++n) {
    const Piece& piece = pieces[n];
    const std::vector<std::string> token_lines =
        brisa::assign_patterns(b.prosody, tokens, piece.begin, piece.end, level);
    if (!token_lines.empty()) level = token_lines.back()[2];
    FrontEndPiece result;
    result.transcription = brisa::transcribe(b.rules, b.exceptions, token_lines, piece.end == tokens.size(),
                                             rt.config.variant.liaison_skips_stress);
    if (with_prosody) {
      result.mbrola_lines = brisa::make_phone_lines(b.prosody, b.diphones, b.phone_state,
                                                    result.transcription, b.duration_factor, b.pitch_factor);
      trim_outer_silence(result.mbrola_lines, n == 0, n + 1 == pieces.size());
    }
    if (!fn(result, n + 1 == pieces.size())) return;
  }
}

bool key_waiting(BrisaRuntime& rt) {
  if (!rt.platform->window->created()) return false;
  return console_key_waiting(rt);
}

bool is_blank_text(std::string_view text) {
  for (char c : text)
    if (text::byte_of(c) > 32) return false;
  return true;
}

// Collects the synthesiser's audio and hands it to the player.
struct AudioCollector {
  BrisaRuntime& rt;
  std::vector<uint8_t> image = std::vector<uint8_t>(kWavHeaderSize + 2 * kHandOverBytes);
  size_t position = 0;  // bytes of audio after the header
  bool handed_over = false;
  bool refused = false;  // the receiver wants no more of this text

  void hand_over() {
    if (position == 0) return;
    if (position < kMinimumImageBytes) {  // the player wants at least this much
      std::memset(image.data() + kWavHeaderSize + position, 0, kMinimumImageBytes - position);
      position = kMinimumImageBytes;
    }
    const auto rate = static_cast<uint32_t>(mbrola::getFreq_MBR(rt.brisa.mbrola));
    make_wav_header(image.data(), static_cast<uint32_t>(position), rate, 1, kBits, wav_frame_size(1, kBits));
    if (refused) {  // the rest of this text is not wanted
      position = 0;
      return;
    }
    if (rt.brisa.play_image) {
      if (!rt.brisa.play_image(image.data(), kWavHeaderSize + position)) refused = true;
    } else {
      wav_play_image(rt, image.data(), kWavHeaderSize + position);
    }
    position = 0;
    handed_over = true;
  }
  void append(const uint8_t* data, size_t size) {
    if (position + size >= kHandOverBytes) hand_over();
    if (kWavHeaderSize + position + size > image.size()) image.resize(kWavHeaderSize + position + size);
    std::memcpy(image.data() + kWavHeaderSize + position, data, size);
    position += size;
    if (!handed_over && position >= kFirstImageBytes) hand_over();
  }
};

}  // namespace

std::string resolve_mbrola_database(BrisaRuntime& rt, std::string_view name) {
  std::string value;
  const std::string key = "SOFTWARE\\TCTS\\Mbrola\\databases\\" + std::string(name) + "\\";
  if (read_registry_string(rt.config, key, value)) {
    if (value.empty()) value = "c:\\falaro\\brisatts\\br4";
    return native(rt, value);
  }
  const std::string as_path = native(rt, name);
  if (platform::is_file(as_path)) return as_path;
  // The place Debian's voice packages install to.
  if (name.find_first_of("/\\") == std::string_view::npos) {
    const std::string system = "/usr/share/mbrola/" + std::string(name) + "/" + std::string(name);
    if (platform::is_file(system)) return system;
  }
  return as_path;
}

namespace {

#ifdef _WIN32
constexpr const char* kMbrolaProgramName = "mbrola.exe";
#else
constexpr const char* kMbrolaProgramName = "mbrola";
#endif

// The MBROLA program beside ours (where the Windows folder keeps it), else
// the one the search path finds; a program chosen before the start stays.
std::string mbrola_program(BrisaRuntime& rt) {
  const std::string beside = program_directory(rt.config) + "/" + kMbrolaProgramName;
  return platform::is_file(beside) ? beside : std::string("mbrola");
}

std::string folder_of(const std::string& native_path) {
  const size_t cut = native_path.find_last_of('/');
  return cut == std::string::npos ? std::string(".") : native_path.substr(0, cut);
}

// A folder as the person knows it: with "\" between names on Windows.
std::string folder_for_people(const std::string& native_folder) {
  std::string out = native_name_to_script(native_folder);
#ifdef _WIN32
  std::replace(out.begin(), out.end(), '/', '\\');
#endif
  return out;
}

// Brisa cannot speak without MBROLA and its voice: say which is missing and
// where it goes, so the person can put it right.
void say_what_is_missing(BrisaRuntime& rt, const std::string& voice, const std::string& data_folder) {
  const mbrola::State& m = rt.brisa.mbrola;
  switch (m.last_error) {
    case mbrola::kDatabaseMissing:
      if (voice.find_first_of("/\\") != std::string::npos) {
        std::string message = "Brisa: a voz "_cp + voice + " do MBROLA não foi encontrada"_cp;
#ifndef _WIN32
        // One of the Brazilian voices Debian packages: name its package.
        if (const BrazilianVoice* known = find_brazilian_voice(voice))
          message += " (pacote "_cp + std::string(known->package) + ")";
#endif
        show(rt, message);
      } else {
        show(rt, "Brisa: a voz "_cp + voice + " do MBROLA não foi encontrada; copie o arquivo "_cp + voice +
                     " para a pasta "_cp + folder_for_people(data_folder));
      }
      break;
    case mbrola::kProgramMissing:
#ifdef _WIN32
      show(rt, "Brisa: falta o programa MBROLA; copie mbrola.exe para a pasta "_cp +
                   folder_for_people(program_directory(rt.config)));
#else
      show(rt, "Brisa: falta o programa MBROLA; instale o pacote mbrola"_cp);
#endif
      break;
    default:
      show(rt, "Brisa: o MBROLA não funcionou"_cp + (m.last_error_text.empty() ? "" : ": " + m.last_error_text));
      break;
  }
}

}  // namespace

bool synth_start(BrisaRuntime& rt, std::string_view database, std::string_view rules_path,
                 std::string_view exceptions_path, std::string_view diphones_path,
                 std::string_view prosody_path, std::string_view abbreviations_path) {
  BrisaState& b = rt.brisa;
  b.started = false;
  auto or_default = [](std::string_view v, const char* fallback) {
    return v.empty() ? std::string(fallback) : std::string(v);
  };
  const std::string db = or_default(database, "br4");
  // Where no voice is registered or named by its path, one kept with Brisa's
  // own data (the folder of its rules) serves.
  const std::string data_folder = folder_of(native(rt, or_default(rules_path, "portug.nrl")));
  std::string db_path = resolve_mbrola_database(rt, db);
  if (!platform::is_file(db_path) && db.find_first_of("/\\") == std::string::npos &&
      platform::is_file(data_folder + "/" + script_name_to_native(db)))
    db_path = data_folder + "/" + script_name_to_native(db);
  if (b.mbrola.program == "mbrola") b.mbrola.program = mbrola_program(rt);
  if (mbrola::init_MBR(b.mbrola, db_path.c_str()) < 0) {
    say_what_is_missing(rt, db, data_folder);
    return false;
  }
  // Its audio comes at the voice's own rate, which the WAV header states.
  const BrazilianVoice* voice = find_brazilian_voice(db);
  b.mbrola.frequency = voice ? voice->sample_rate : static_cast<int>(kRate);
  mbrola::setNoError_MBR(b.mbrola, 1);
  b.started =
      synth_load_data(rt, rules_path, exceptions_path, diphones_path, prosody_path, abbreviations_path);
  // A male voice keeps the melody's shape on its own, lower pitch base.
  if (b.started && voice && voice->pitch_ratio != 1.0)
    b.prosody.base_hz = static_cast<int>(b.prosody.base_hz * voice->pitch_ratio + 0.5);
  return b.started;
}

bool synth_load_data(BrisaRuntime& rt, std::string_view rules_path, std::string_view exceptions_path,
                     std::string_view diphones_path, std::string_view prosody_path,
                     std::string_view abbreviations_path) {
  BrisaState& b = rt.brisa;
  auto or_default = [](std::string_view v, const char* fallback) {
    return v.empty() ? std::string(fallback) : std::string(v);
  };
  brisa::release_rules(b.rules);
  b.diphones.entries.clear();
  if (!brisa::load_rules(b.rules, native(rt, or_default(rules_path, "portug.nrl")))) return false;
  if (!brisa::load_exceptions(b.exceptions, native(rt, or_default(exceptions_path, "portug.exc"))))
    return false;
  if (!brisa::load_abbreviations(b.abbreviations, native(rt, or_default(abbreviations_path, "portug.abr"))))
    return false;
  const brisa::MessageSink sink = [&rt](std::string_view message) { show(rt, message); };
  if (!brisa::load_prosody(b.prosody, native(rt, or_default(prosody_path, "portug.pro")), sink)) return false;
  return brisa::load_diphones(b.diphones, native(rt, or_default(diphones_path, "portug.dfn")));
}

void synth_set_factors(BrisaRuntime& rt, double pitch_factor, double duration_factor) {
  rt.brisa.pitch_factor = pitch_factor;
  rt.brisa.duration_factor = duration_factor;
}

std::vector<std::vector<std::string>> synth_phone_lines(BrisaRuntime& rt, std::string_view text) {
  std::vector<std::vector<std::string>> out;
  for_each_piece(rt, text, true, [&out](FrontEndPiece& piece, bool) {
    out.push_back(std::move(piece.mbrola_lines));
    return true;
  });
  return out;
}

std::vector<std::string> synth_transcription(BrisaRuntime& rt, std::string_view text) {
  std::vector<std::string> out;
  for_each_piece(rt, text, false, [&out](FrontEndPiece& piece, bool) {
    out.insert(out.end(), piece.transcription.begin(), piece.transcription.end());
    return true;
  });
  return out;
}

bool synth_speak(BrisaRuntime& rt, std::string_view text) {
  if (is_blank_text(text)) return true;
  BrisaState& b = rt.brisa;

  WavPlayerState& player = rt.wav;
  const bool fast_sound = player.fast_sound, cut_speech = player.cut_speech;
  player.fast_sound = player.cut_speech = false;

  mbrola::State& mb = b.mbrola;
  mbrola::reset_MBR(mb);
  // A Brazilian voice with phone names of its own is sent those.
  const BrazilianVoice* voice = find_brazilian_voice(mb.database);
  AudioCollector audio{rt};
  std::vector<int16_t> samples(kReadSamples);
  bool result = true;
  auto check_error = [&]() {
    if (mbrola::lastError_MBR(mb) != mbrola::kOk) {
      mbrola::reset_MBR(mb);
      result = false;
    }
  };
  auto drain = [&]() {
    for (;;) {
      const int n = mbrola::read_MBR(mb, samples.data(), static_cast<int>(kReadSamples));
      if (n <= 0) break;
      audio.append(reinterpret_cast<const uint8_t*>(samples.data()), static_cast<size_t>(n) * 2);
    }
    check_error();
  };

  for_each_piece(rt, text, true, [&](const FrontEndPiece& piece, bool last_piece) {
    const std::vector<std::string>& lines = piece.mbrola_lines;
    for (size_t i = 0; i < lines.size(); ++i) {
      const bool last = i + 1 == lines.size();
      if (lines[i].empty() && !(last && last_piece)) continue;
      mbrola::write_MBR(mb, voice ? voice_phone_line(voice, lines[i]).c_str() : lines[i].c_str());
      check_error();
      if (last) mbrola::flush_MBR(mb);
      drain();
    }
    // The first utterance goes to the player as soon as it is complete.
    if (!lines.empty() && !audio.handed_over) audio.hand_over();
    // A key stops the sound; it also ends a long text here rather than
    // queueing the rest of it again behind the user's back.
    if (key_waiting(rt) || audio.refused) {
      audio.position = 0;
      mbrola::reset_MBR(mb);
      return false;
    }
    return true;
  });
  audio.hand_over();
  player.fast_sound = fast_sound;
  player.cut_speech = cut_speech;
  return result;
}

double brisa_duration_factor(int speed) {
  return 0.8 - speed / 15.0;
}
double brisa_pitch_factor(int pitch) {
  return (pitch + 11) / 11.0;
}

bool synth_busy(BrisaRuntime& rt) {
  return wav_busy(rt);
}

void synth_cancel(BrisaRuntime& rt) {
  wav_stop(rt);
}

void synth_stop(BrisaRuntime& rt) {
  BrisaState& b = rt.brisa;
  brisa::release_rules(b.rules);
  b.diphones.entries.clear();
  mbrola::close_MBR(b.mbrola);
  b.started = false;
}

}  // namespace cantoria
