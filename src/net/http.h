// The web downloader behind TRAZDAREDE (HTTP/1.0 over the socket layer,
// HTTPS through an SSL session) and the address encoder behind HTTP, with
// the parsers of what a server sends, kept apart so they can be tested and
// fuzzed on their own.
//
// The downloader is transport only: what the user hears and types during a
// download goes through a DownloadObserver that the caller supplies
// (net/download_voice.h is the spoken one).
//
// Nothing is lost and nothing is mixed: the body goes to a part file beside
// the target ("<target>.part") with a small record of where it came from
// ("<target>.part.origem": the address and the server's validator), and
// replaces the target only when it is whole and on the disk. A part is
// resumed only for the same address, with If-Range naming the validator,
// and only from the very byte where it ends.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "net/net.h"

namespace cantoria {

struct ConsoleRuntime;

namespace net {

// A..Z a..z 0..9 - . _ ~ stay; every other byte becomes %XX (upper case).
std::string percent_encode(std::string_view text);

struct HttpAddress {
  bool secure = false;
  std::string host;
  std::string port_text;  // empty when the address names none
  std::string path;       // always begins with "/"; the fragment is left out
};
// The authority is what follows "://" up to the first "/", "?" or "#"; the
// port is what follows a ":" in it. False for an address without "://" or
// without a host.
bool parse_http_address(std::string_view address, HttpAddress& parsed);
// The port of a parsed address: its own, else 80 or 443; -1 when it is not
// a number from 1 to 65535.
int http_port(const HttpAddress& parsed);

// The three characters after the first blank of a status line, as a number;
// -1 when they are not three digits.
int parse_status_code(std::string_view line);

enum class HeaderKind { Location, ContentLength, ContentRange, TransferEncoding, ETag, LastModified, Other };
// value: the text after the header's name and its colon, blanks trimmed.
HeaderKind classify_header(std::string_view line, std::string& value);
// A Content-Length value: digits only (blanks around allowed), at most 18
// of them. False for anything else (negative, too large, not a number).
bool parse_content_length(std::string_view text, int64_t& length);

// "bytes FIRST-LAST/TOTAL" of a 206 answer; total -1 for "*".
struct ContentRange {
  int64_t first = 0;
  int64_t last = 0;
  int64_t total = -1;
};
bool parse_content_range(std::string_view text, ContentRange& range);

// A Location value made absolute against the address it answered; false
// when it cannot be.
bool resolve_location(std::string_view current, std::string_view location, std::string& next);

// Decodes a body sent with Transfer-Encoding: chunked, in place: feed takes
// the bytes as they come and moves the body's own bytes to the front of the
// same memory, returning how many there are. Sizes, extensions and
// trailers are bounded; anything malformed is an error.
class ChunkedDecoder {
 public:
  size_t feed(uint8_t* data, size_t size);
  bool done() const { return state_ == State::Done; }
  bool failed() const { return state_ == State::Error; }

 private:
  enum class State { Size, Extension, SizeEnd, Data, DataCr, DataLf, Trailer, Done, Error };
  State state_ = State::Size;
  uint64_t left_ = 0;  // of the current chunk
  int digits_ = 0;
  size_t line_ = 0;  // bytes of the current size or trailer line
};

inline constexpr int kMaxRedirections = 10;
// A status line or header longer than this, more header lines than this,
// or more header bytes in all, ends the download.
inline constexpr size_t kMaxHeaderLine = 16 * 1024;
inline constexpr int kMaxHeaderLines = 200;
inline constexpr size_t kMaxHeaderBytes = 128 * 1024;
// The status line and the headers must have come within this time
// (seconds); a server silent this long within the body ends it too.
inline constexpr int kHttpIdleSeconds = 60;

// Where a download stands, as the observer is told.
struct DownloadProgress {
  std::string_view file;      // the target, as the script named it
  int64_t resume_offset = 0;  // bytes the part held before this answer
  int64_t length = 0;         // body bytes this answer announced; 0: unannounced
  int64_t written = 0;        // body bytes written from this answer
};

// What the one who asked for a download hears of it; every call comes on
// the interpreter's thread, from inside http_download.
class DownloadObserver {
 public:
  virtual ~DownloadObserver() = default;
  // The server sends the rest of an earlier part.
  virtual void resuming() {}
  // Called after bytes went to the file and between two slices of every
  // wait (written then unchanged). False stops the download now.
  virtual bool progress(const DownloadProgress& where) = 0;
  // The download failed for a reason worth telling (Windows-1252).
  virtual void failed(std::string_view reason) = 0;
};

struct DownloadRequest {
  std::string_view address;
  std::string_view file;  // script path of the target
  std::string_view user_agent;
  std::string_view cookie;
};

// True when the target now holds the whole resource (or, for a body of
// unannounced length, what came before the user stopped it).
bool http_download(ConsoleRuntime& rt, NetState& net, const DownloadRequest& request, DownloadObserver& observer);

// The names of the part file and of its record, beside a native target path.
std::string part_path(const std::string& native_target);
std::string part_record_path(const std::string& native_target);

}  // namespace net
}  // namespace cantoria
