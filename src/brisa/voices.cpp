#include "brisa/voices.h"

#include <array>

#include "text/cp1252.h"

namespace cantoria {
namespace {

// Pitch bases, from the pitch each voice's own example phrases use: br4
// around the prosody's 205 Hz, br2 a lower female voice (about 160 Hz),
// the male br1 about 117 Hz and br3 about 102 Hz.
constexpr std::array<BrazilianVoice, 4> kVoices = {{
    {"br1", "mbrola-br1", true, 0.57, true, 16000},
    {"br2", "mbrola-br2", false, 0.78, true, 22050},
    {"br3", "mbrola-br3", true, 0.5, true, 22050},
    {"br4", "mbrola-br4", false, 1.0, false, 16000},
}};

// The rules' phones the older voices name otherwise: the nasal vowels, the
// aspirated h (their strong r is the nearest sound) and the final nasal
// glide of "falam" (their m).
constexpr std::pair<std::string_view, std::string_view> kOlderNames[] = {
    {"an", "am"}, {"en", "em"}, {"in", "im"}, {"on", "om"}, {"un", "um"}, {"h", "rr"}, {"m2", "m"}};

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (text::to_lower_1252(a[i]) != text::to_lower_1252(b[i])) return false;
  return true;
}

}  // namespace

std::span<const BrazilianVoice> brazilian_voices() {
  return kVoices;
}

const BrazilianVoice* find_brazilian_voice(std::string_view name_or_path) {
  const size_t slash = name_or_path.find_last_of("/\\");
  const std::string_view name =
      slash == std::string_view::npos ? name_or_path : name_or_path.substr(slash + 1);
  for (const BrazilianVoice& v : kVoices)
    if (same_name(name, v.name)) return &v;
  return nullptr;
}

std::string_view voice_phone(const BrazilianVoice* voice, std::string_view phone) {
  if (!voice || !voice->older_phone_set) return phone;
  for (const auto& [ours, theirs] : kOlderNames)
    if (phone == ours) return theirs;
  return phone;
}

std::string voice_phone_line(const BrazilianVoice* voice, const std::string& line) {
  if (!voice || !voice->older_phone_set) return line;
  const size_t end = line.find_first_of(" \t");
  const std::string_view phone = std::string_view(line).substr(0, end);
  const std::string_view renamed = voice_phone(voice, phone);
  if (renamed == phone) return line;
  return std::string(renamed) + (end == std::string::npos ? std::string() : line.substr(end));
}

std::string voice_diphone_list(std::string_view base, std::string_view voice) {
  const BrazilianVoice* v = find_brazilian_voice(voice);
  if (!v || std::string_view(v->name) == "br4") return std::string(base) + ".dfn";
  return std::string(base) + "_" + v->name + ".dfn";
}

}  // namespace cantoria
