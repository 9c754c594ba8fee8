// The build a program is: the full one, or the reduced one that ships
// without the magnifier, the battery report, the mouse keys and the
// fast-speech folder and differs from it in a few small rules. Every module
// serves both; the program's main picks the variant before the modules
// start (runtime/launcher.h), and each difference is one named switch here,
// read in the one place its rule lives.
//
// The variant sits beside the configuration because every layer sees that
// state (rt.config.variant); the pure Brisa stages take the switch they need
// as an argument.
#pragma once

#include <cstdint>
#include <string_view>

namespace cantoria {

// How the WAV player hands blocks to the device.
struct WavRingShape {
  int buffers = 16;
  uint32_t block = 8192;
  // Between block + 1 and block + 255 bytes left, a file is read in a block
  // of this size so that its last block is never shorter than 257 bytes.
  uint32_t shortened_block = 7936;
  // The device is closed when the player is stopped or found idle.
  bool close_when_idle = false;
  // Opening the device is tried again, with pauses of pause_ms, up to this
  // many times while the device says it is in use by another program.
  int busy_open_retries = 0;
  int busy_open_pause_ms = 100;
};

struct BuildVariant {
  std::string_view name = "completa";

  // Sonara.ini only from the system folder (never the user's), the section
  // SONARA when none is named, no LEGADO fallback, no "@@\" shorthand, and
  // a leading "@" standing for the program root like "@\".
  bool system_config_only = false;
  // The low-vision settings (BAIXAVISAO) and the magnifier band in every form.
  bool magnifier = true;
  // Mouse buttons and the wheel typed as keys (left Enter, right Escape...).
  bool mouse_keys = true;
  // The right button held shows the window enlarged around the pointer
  // (AMPLIF of VIDEO) instead of typing a key.
  bool right_button_magnifies = false;
  // Control+F11 in the line input tells the battery; without it the key
  // ends the input like any other unknown one.
  bool power_status_key = true;
  // Control+Alt+F9 opens the screen review from a menu; without it the key
  // ends the menu like Control+F9.
  bool menu_review_key = true;
  // Control characters are silent when spoken or spelled, and a character
  // without a recording says "_unknown.wav"; off, CR and LF are said with
  // their own sounds and every code looks for its own file only.
  bool quiet_control_characters = true;
  // TIPOSAPI: 3 built-in, 4 SAPI 4, 54 SAPI 5.4, the rest SAPI 5 (absent: 0,
  // SAPI 5); off, 5 is SAPI 5 and the rest, with an absent value, SAPI 4.
  bool sapi5_by_default = true;
  WavRingShape wav;
  // With cut speech on, a sound's "rapido\" version is played when present.
  bool fast_sound_folder = true;
  // A rule-file line beginning with ";" is a comment; off, every line is a rule.
  bool rule_file_comments = true;
  // The name Brisa and the recorded voice give character 92.
  std::string_view backslash_name = "raiz";
  // The liaison test skips a stress mark (">") as well as "¨" before the
  // next word's vowel.
  bool liaison_skips_stress = true;
  // A host name beginning with a digit is a dotted address and never looked up.
  bool digits_are_address = true;
  // The launcher waits for speech once more just before starting a program,
  // and the pause after a program comes back (TEMPOESPERAPROGVOLTAR) has no
  // upper limit.
  bool launcher_reduced_waits = false;
};

inline constexpr BuildVariant kFullBuild{};

inline constexpr BuildVariant kReducedBuild{
    .name = "reduzida",
    .system_config_only = true,
    .magnifier = false,
    .mouse_keys = false,
    .right_button_magnifies = true,
    .power_status_key = false,
    .menu_review_key = false,
    .quiet_control_characters = false,
    .sapi5_by_default = false,
    .wav = {.buffers = 4,
            .block = 65534,
            .shortened_block = 65278,
            .close_when_idle = true,
            .busy_open_retries = 100},
    .fast_sound_folder = false,
    .rule_file_comments = false,
    .backslash_name = "barra invertida",
    .liaison_skips_stress = false,
    .digits_are_address = false,
    .launcher_reduced_waits = true,
};

}  // namespace cantoria
