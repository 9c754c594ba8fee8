// The Brazilian MBROLA voices Brisa speaks with: br1 and br3 (male), br2
// and br4 (female). Each has its own diphone list, probed from the voice
// while building, and a male voice speaks on a lower pitch base.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cantoria {

struct BrazilianVoice {
  const char* name;     // as [BRISATTS] MBROLA_DB and speech-dispatcher name it
  const char* package;  // the Debian package that installs it
  bool male;
  // The voice's pitch base against the prosody file's (tuned on br4).
  double pitch_ratio;
  // br1 to br3 name the nasal vowels am em im om um and have no h or m2;
  // br4's set (an en in on un, h, m2) is the one the rules write.
  bool older_phone_set;
  // The voice's own sample rate: br2 and br3 were recorded at 22050 Hz.
  int sample_rate;
};

std::span<const BrazilianVoice> brazilian_voices();

// The voice of a name ("br1", "BR1") or of a path whose file is one
// ("/usr/share/mbrola/br1/br1"); null for any other voice.
const BrazilianVoice* find_brazilian_voice(std::string_view name_or_path);

// The diphone list of a voice beside the data files named `base` (a path
// without its extension): base + ".dfn" for br4 and for voices not known,
// base + "_br1.dfn" and so on for the others.
std::string voice_diphone_list(std::string_view base, std::string_view voice);

// The voice's name for a phone of the rules' set; the phone itself where
// the voice names it the same (and for every phone when voice is null).
std::string_view voice_phone(const BrazilianVoice* voice, std::string_view phone);

// An MBROLA line ("an 95 50 205", "_ 120", "#", "; ...") with its phone
// renamed for the voice.
std::string voice_phone_line(const BrazilianVoice* voice, const std::string& line);

}  // namespace cantoria
