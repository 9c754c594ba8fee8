// Base64 (the standard alphabet, "=" fill) and quoted-printable codecs, for
// script values and for whole files.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace cantoria {

struct InterpreterRuntime;

// Four characters for every three bytes, "=" fill, no line breaks.
std::string encode_base64_text(std::string_view bytes);
// Blanks and every character outside the alphabet are skipped; the first "="
// ends the text. A single leftover character gives nothing.
std::string decode_base64_text(std::string_view text);
// Bytes 0-31, "=" and 127-255 as "=XX" (upper-case hex); no soft line breaks.
std::string encode_quoted_printable(std::string_view bytes);
// A final "=" is dropped; "=XX" with two hex digits (either case) becomes the
// byte; everything else, a lone "=" too, is copied.
std::string decode_quoted_printable(std::string_view text);

// Whole streams: Base64 in lines of 64 characters ending in CR LF (an empty
// input gives an empty output). False when a read or write failed.
bool encode_base64_stream(std::FILE* in, std::FILE* out);
// Line ends, blanks and characters outside the alphabet are skipped; the
// first "=" ends the decoding. False when a read or write failed (the output
// then ends where the failure happened).
bool decode_base64_stream(std::FILE* in, std::FILE* out);

enum class FileCodecResult {
  ok,
  source_missing,
  cannot_create,
  io_error,     // the target keeps what it held
  same_file,    // both names lead to one file: nothing was done
  source_not_regular,  // a FIFO or a device
  target_not_regular,  // a FIFO, a device or a folder
};
// CODARQBASE64 and DECODARQBASE64 on script file names.
FileCodecResult encode_base64_file(InterpreterRuntime& rt, std::string_view source, std::string_view destination);
FileCodecResult decode_base64_file(InterpreterRuntime& rt, std::string_view source, std::string_view destination);

}  // namespace cantoria
