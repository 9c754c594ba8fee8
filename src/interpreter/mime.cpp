#include "interpreter/mime.h"

#include <array>
#include <cstdint>
#include <memory>

#include "config/script_files.h"
#include "platform/file_paths.h"
#include "platform/filesystem.h"
#include "interpreter/interpreter_runtime.h"

namespace cantoria {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint8_t kSkip = 0xFF;  // not in the alphabet
constexpr uint8_t kEnd = 0xFE;   // "=": the data ends here

constexpr std::array<uint8_t, 256> make_decode_table() {
  std::array<uint8_t, 256> table{};
  for (auto& v : table) v = kSkip;
  for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(kAlphabet[i])] = static_cast<uint8_t>(i);
  table['='] = kEnd;
  return table;
}
constexpr auto kDecode = make_decode_table();

// Encodes whole groups of three bytes; returns the characters written.
size_t encode_groups(const uint8_t* in, size_t groups, char* out) {
  char* o = out;
  for (size_t g = 0; g < groups; ++g, in += 3) {
    const uint32_t v = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    o[0] = kAlphabet[v >> 18];
    o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = kAlphabet[(v >> 6) & 63];
    o[3] = kAlphabet[v & 63];
    o += 4;
  }
  return static_cast<size_t>(o - out);
}

// The last one or two bytes, with "=" fill to four characters.
size_t encode_tail(const uint8_t* in, size_t count, char* out) {
  if (count == 0) return 0;
  const uint32_t v = (uint32_t{in[0]} << 16) | (count > 1 ? uint32_t{in[1]} << 8 : 0);
  out[0] = kAlphabet[v >> 18];
  out[1] = kAlphabet[(v >> 12) & 63];
  out[2] = count > 1 ? kAlphabet[(v >> 6) & 63] : '=';
  out[3] = '=';
  return 4;
}

// Base64 decoder state that carries an incomplete group across blocks.
struct Base64Decoder {
  uint32_t bits = 0;
  int count = 0;
  bool ended = false;

  // Decodes what it can of `in` into `out` (room for in.size() * 3 / 4 + 3
  // bytes); returns the bytes written.
  size_t feed(const uint8_t* in, size_t size, uint8_t* out) {
    uint8_t* o = out;
    for (size_t i = 0; i < size; ++i) {
      const uint8_t v = kDecode[in[i]];
      if (v >= kSkip - 1) {
        if (v == kEnd) {
          ended = true;
          break;
        }
        continue;
      }
      bits = (bits << 6) | v;
      if (++count == 4) {
        o[0] = static_cast<uint8_t>(bits >> 16);
        o[1] = static_cast<uint8_t>(bits >> 8);
        o[2] = static_cast<uint8_t>(bits);
        o += 3;
        bits = 0;
        count = 0;
      }
    }
    return static_cast<size_t>(o - out);
  }

  // The bytes of a final group of two or three characters.
  size_t finish(uint8_t* out) {
    size_t n = 0;
    if (count == 2) {
      out[n++] = static_cast<uint8_t>(bits >> 4);
    } else if (count == 3) {
      out[n++] = static_cast<uint8_t>(bits >> 10);
      out[n++] = static_cast<uint8_t>(bits >> 2);
    }
    bits = 0;
    count = 0;
    return n;
  }
};

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads until the buffer is full or the stream ends; a short count alone does
// not mean the end (pipes deliver in pieces).
size_t read_full(std::FILE* in, uint8_t* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const size_t n = std::fread(buffer + got, 1, size - got, in);
    if (n == 0) break;
    got += n;
  }
  return got;
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::string encode_base64_text(std::string_view bytes) {
  std::string out((bytes.size() + 2) / 3 * 4, '\0');
  const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
  const size_t groups = bytes.size() / 3;
  size_t n = encode_groups(in, groups, out.data());
  n += encode_tail(in + groups * 3, bytes.size() - groups * 3, out.data() + n);
  out.resize(n);
  return out;
}

std::string decode_base64_text(std::string_view text) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  Base64Decoder decoder;
  auto* o = reinterpret_cast<uint8_t*>(out.data());
  size_t n = decoder.feed(reinterpret_cast<const uint8_t*>(text.data()), text.size(), o);
  n += decoder.finish(o + n);
  out.resize(n);
  return out;
}

std::string encode_quoted_printable(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<uint8_t>(ch);
    if (c < 32 || c == '=' || c >= 127) {
      out += '=';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string decode_quoted_printable(std::string_view text) {
  if (!text.empty() && text.back() == '=') text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size()) {
      const int hi = hex_digit(text[i + 1]), lo = hex_digit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool encode_base64_stream(std::FILE* in, std::FILE* out) {
  // 64 characters a line come from 48 bytes; a block of whole lines keeps
  // every line inside one block.
  constexpr size_t kLineBytes = 48, kLinesPerBlock = 1024;
  constexpr size_t kBlock = kLineBytes * kLinesPerBlock;
  auto input = std::make_unique<uint8_t[]>(kBlock);
  auto text = std::make_unique<char[]>(kLinesPerBlock * 66 + 8);
  for (;;) {
    const size_t got = read_full(in, input.get(), kBlock);
    if (std::ferror(in)) return false;
    size_t n = 0;
    const uint8_t* p = input.get();
    size_t left = got;
    while (left >= kLineBytes) {
      n += encode_groups(p, kLineBytes / 3, text.get() + n);
      text[n++] = '\r';
      text[n++] = '\n';
      p += kLineBytes;
      left -= kLineBytes;
    }
    if (left > 0) {  // the last, shorter line
      n += encode_groups(p, left / 3, text.get() + n);
      n += encode_tail(p + left / 3 * 3, left % 3, text.get() + n);
      text[n++] = '\r';
      text[n++] = '\n';
    }
    if (n > 0 && std::fwrite(text.get(), 1, n, out) != n) return false;
    if (got < kBlock) return true;
  }
}

bool decode_base64_stream(std::FILE* in, std::FILE* out) {
  constexpr size_t kBlock = 64 * 1024;
  auto input = std::make_unique<uint8_t[]>(kBlock);
  auto bytes = std::make_unique<uint8_t[]>(kBlock / 4 * 3 + 8);
  Base64Decoder decoder;
  for (;;) {
    const size_t got = std::fread(input.get(), 1, kBlock, in);
    if (got == 0 && std::ferror(in)) return false;
    size_t n = decoder.feed(input.get(), got, bytes.get());
    const bool last = got == 0 || decoder.ended;
    if (last) n += decoder.finish(bytes.get() + n);
    if (n > 0 && std::fwrite(bytes.get(), 1, n, out) != n) return false;
    if (last) return true;
  }
}

namespace {

// Reads one file into another through a codec. The target is replaced only
// once the whole result is on the disk; a source that is the target itself
// (under any spelling of its name) is refused before anything is opened.
FileCodecResult run_file_codec(InterpreterRuntime& rt, std::string_view source, std::string_view destination,
                               bool (*codec)(std::FILE*, std::FILE*)) {
  const std::string from = to_native_path(rt.config, source);
  const std::string to = to_native_path(rt.config, destination);
  const platform::FileKind kind = platform::file_status(from).kind;
  if (kind == platform::FileKind::other) return FileCodecResult::source_not_regular;
  if (kind != platform::FileKind::file) return FileCodecResult::source_missing;
  if (platform::same_file(from, to)) return FileCodecResult::same_file;
  File in(platform::open_file(from, "rb"));
  if (!in) return FileCodecResult::source_missing;
  platform::ReplacingFile out(to);
  if (out.state() == platform::ReplacingFile::State::refused_special) return FileCodecResult::target_not_regular;
  if (!out.stream()) return FileCodecResult::cannot_create;
  const bool ok = codec(in.get(), out.stream());
  return ok && out.commit() ? FileCodecResult::ok : FileCodecResult::io_error;
}

}  // namespace

FileCodecResult encode_base64_file(InterpreterRuntime& rt, std::string_view source, std::string_view destination) {
  return run_file_codec(rt, source, destination, encode_base64_stream);
}

FileCodecResult decode_base64_file(InterpreterRuntime& rt, std::string_view source, std::string_view destination) {
  return run_file_codec(rt, source, destination, decode_base64_stream);
}

}  // namespace cantoria
