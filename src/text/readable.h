// UTF-8 to Windows-1252 for the console and the voices: every path where
// outside text (script files, settings, titles, program output, the
// clipboard, speech-dispatcher's texts) becomes script text goes through it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace cantoria {

// What the code page cannot hold becomes readable text instead of a "?":
// emoji and symbols their spoken Portuguese name (a run of the same one said
// once, with its count), other scripts a Latin transliteration, a letter
// with a combining accent its composed form; variation selectors and
// invisible marks go, and a character nothing is known of is left out. A
// byte that is not part of valid UTF-8 is taken as a Windows-1252 byte
// itself (so text that was never UTF-8 survives).
std::string utf8_to_readable_cp1252(std::string_view text);

}  // namespace cantoria
