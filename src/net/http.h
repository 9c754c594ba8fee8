// The web downloader behind TRAZDAREDE (HTTP/1.0 over the socket layer,
// HTTPS through the SSL channel) and the address encoder behind HTTP, with
// the parsers of what a server sends, kept apart so they can be tested and
// fuzzed on their own.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/net.h"

namespace cantoria {

struct SpeechRuntime;

namespace net {

// A..Z a..z 0..9 - . _ ~ stay; every other byte becomes %XX (upper case).
std::string percent_encode(std::string_view text);

struct HttpAddress {
  bool secure = false;
  std::string host;
  std::string port_text;  // empty when the address names none
  std::string path;       // always begins with "/"
};
// False for an address without "://" or without a host.
bool parse_http_address(std::string_view address, HttpAddress& parsed);
// The port of a parsed address: its own, else 80 or 443; -1 when it is not
// a number from 1 to 65535.
int http_port(const HttpAddress& parsed);

// The three characters after the first blank of a status line, as a number;
// -1 when they are not three digits.
int parse_status_code(std::string_view line);

enum class HeaderKind { Location, ContentLength, Other };
// value: the text after the header's name, its colon and one blank.
HeaderKind classify_header(std::string_view line, std::string& value);
// A Content-Length value: digits only (blanks around allowed), at most 18
// of them. False for anything else (negative, too large, not a number).
bool parse_content_length(std::string_view text, int64_t& length);
// A Location value made absolute against the address it answered; false
// when it cannot be.
bool resolve_location(std::string_view current, std::string_view location, std::string& next);

inline constexpr int kMaxRedirections = 10;
// A status line or header longer than this ends the download.
inline constexpr size_t kMaxHeaderLine = 64 * 1024;
// A server silent this long (seconds) ends the download.
inline constexpr int kHttpIdleSeconds = 60;

// What Enter tells during a download: the file's size now (resume_offset +
// written) against the announced length (0: unannounced), piece by piece.
void http_progress_report(SpeechRuntime& rt, std::string_view file, int64_t resume_offset, int64_t length,
                          int64_t written);

bool http_download(SpeechRuntime& rt, NetState& net, std::string_view address, std::string_view file,
                   bool beep, std::string_view user_agent, std::string_view cookie);

}  // namespace net
}  // namespace cantoria
