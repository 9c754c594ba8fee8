// Speech timing for the current speed (1-5), read from the SINTETIZADOR
// section by read_speed_settings and used by the recorded voices.
#pragma once

namespace cantoria {

struct SpeedSettings {
  int speed = 3;
  int unit_cut = 0;        // CORTEFONn: samples cut from each unstressed diphone unit
  int unit_min_kept = 0;   // SOBRAFONn: minimum samples kept of a cut unit
  int word_gap = 0;        // INTERPALn: silence between words, in samples
  bool cut_speech = false; // CORTAFALAn
  bool fast_sound = false; // RAPIDINHOn
  int pause_full_stop = 250;  // PAUSAPONTOn, milliseconds
  int pause_comma = 150;      // PAUSAVIRGn
  int pause_colon = 200;      // PAUSADOISPONTOSn
};

}  // namespace cantoria
