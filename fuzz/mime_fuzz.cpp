// The Base64 and quoted-printable decoders on arbitrary text, and the
// encoders' round trips, for values and for streams.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "interpreter/mime.h"

namespace {

std::string run_stream(bool (*codec)(std::FILE*, std::FILE*), std::string input) {
  std::FILE* in = fmemopen(input.data(), input.size(), "rb");
  if (!in) return {};
  char* out_data = nullptr;
  size_t out_size = 0;
  std::FILE* out = open_memstream(&out_data, &out_size);
  codec(in, out);
  std::fclose(out);
  std::fclose(in);
  std::string result(out_data, out_size);
  std::free(out_data);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace cantoria;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::string decoded = decode_base64_text(bytes);
  if (decoded.size() > size) __builtin_trap();
  decode_quoted_printable(bytes);

  if (decode_base64_text(encode_base64_text(bytes)) != bytes) __builtin_trap();
  if (decode_quoted_printable(encode_quoted_printable(bytes)) != bytes) __builtin_trap();

  if (size > 0) {
    // Streams: the file decoder agrees with the value decoder, and a file
    // encoded in lines decodes back to the same bytes.
    if (run_stream(decode_base64_stream, std::string(bytes)) != decoded) __builtin_trap();
    if (run_stream(decode_base64_stream, run_stream(encode_base64_stream, std::string(bytes))) != bytes)
      __builtin_trap();
  }
  return 0;
}
