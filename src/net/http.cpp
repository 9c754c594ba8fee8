#include "net/http.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <cstdio>
#include <memory>
#include <vector>

#include "config/script_files.h"
#include "console/console.h"
#include "console/console_runtime.h"
#include "platform/filesystem.h"
#include "text/cp1252.h"
#include "text/literal.h"

namespace cantoria::net {
namespace {

// The body is received in pieces this large, straight into the one buffer
// that is then written to the file.
constexpr size_t kReceiveSize = 256 * 1024;
// A chunk size line: at most 15 hex digits (below 2^60), and a bounded
// extension; a trailer line is bounded like a header line.
constexpr int kMaxChunkDigits = 15;
constexpr size_t kMaxChunkLine = 4096;

bool starts_upper(std::string_view line, std::string_view word) {
  if (line.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (text::to_upper_high_range(line[i]) != word[i]) return false;
  return true;
}

bool equal_upper(std::string_view a, std::string_view upper) {
  return a.size() == upper.size() && starts_upper(a, upper);
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool parse_digits(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 18) return false;
  value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

int hex_value(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string percent_encode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

bool parse_http_address(std::string_view address, HttpAddress& parsed) {
  parsed = HttpAddress{};
  parsed.secure = starts_upper(address, "HTTPS");
  const size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const std::string_view rest = address.substr(scheme_end + 3);
  // A ":" in the path or the query ("/a:b", "?t=1:2") is no port: only the
  // authority, before the first "/", "?" or "#", names one.
  const size_t authority_end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authority_end);
  std::string_view tail = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  if (const size_t colon = authority.find(':'); colon != std::string_view::npos) {
    parsed.port_text = std::string(authority.substr(colon + 1));
    authority = authority.substr(0, colon);
  }
  parsed.host = std::string(authority);
  // The fragment stays with the reader; it is never sent.
  tail = tail.substr(0, tail.find('#'));
  if (tail.empty())
    parsed.path = "/";
  else if (tail.front() == '?')
    parsed.path = "/" + std::string(tail);
  else
    parsed.path = std::string(tail);
  return !parsed.host.empty();
}

int http_port(const HttpAddress& parsed) {
  if (parsed.port_text.empty()) return parsed.secure ? 443 : 80;
  if (parsed.port_text.size() > 5) return -1;
  int port = 0;
  for (const char c : parsed.port_text) {
    if (c < '0' || c > '9') return -1;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535 ? port : -1;
}

int parse_status_code(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos || line.size() < blank + 4) return -1;
  int code = 0;
  for (size_t i = blank + 1; i < blank + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return -1;
    code = code * 10 + (line[i] - '0');
  }
  return code;
}

HeaderKind classify_header(std::string_view line, std::string& value) {
  value.clear();
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return HeaderKind::Other;
  // The name itself must end at the colon: "Locations:" is another header.
  const std::string_view name = trim_blanks(line.substr(0, colon));
  static constexpr std::pair<std::string_view, HeaderKind> kNames[] = {
      {"LOCATION", HeaderKind::Location},
      {"CONTENT-LENGTH", HeaderKind::ContentLength},
      {"CONTENT-RANGE", HeaderKind::ContentRange},
      {"TRANSFER-ENCODING", HeaderKind::TransferEncoding},
      {"ETAG", HeaderKind::ETag},
      {"LAST-MODIFIED", HeaderKind::LastModified},
  };
  for (const auto& [upper, kind] : kNames) {
    if (equal_upper(name, upper)) {
      value = std::string(trim_blanks(line.substr(colon + 1)));
      return kind;
    }
  }
  return HeaderKind::Other;
}

bool parse_content_length(std::string_view text, int64_t& length) {
  int64_t value = 0;
  if (!parse_digits(trim_blanks(text), value)) return false;
  length = value;
  return true;
}

bool parse_content_range(std::string_view text, ContentRange& range) {
  text = trim_blanks(text);
  if (!starts_upper(text, "BYTES ")) return false;
  text = trim_blanks(text.substr(6));
  const size_t dash = text.find('-');
  const size_t slash = text.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return false;
  ContentRange r;
  if (!parse_digits(text.substr(0, dash), r.first) || !parse_digits(text.substr(dash + 1, slash - dash - 1), r.last))
    return false;
  const std::string_view total = text.substr(slash + 1);
  if (total != "*" && !parse_digits(total, r.total)) return false;
  if (r.last < r.first || (r.total >= 0 && r.last >= r.total)) return false;
  range = r;
  return true;
}

bool resolve_location(std::string_view current, std::string_view location, std::string& next) {
  location = trim_blanks(location);
  if (location.empty()) return false;
  if (location.find("://") != std::string_view::npos) {
    next = std::string(location);
    return true;
  }
  const size_t scheme_end = current.find("://");
  if (scheme_end == std::string_view::npos) return false;
  const std::string_view scheme = current.substr(0, scheme_end);
  if (location.starts_with("//")) {
    next = std::string(scheme) + ":" + std::string(location);
    return true;
  }
  const std::string_view after = current.substr(scheme_end + 3);
  const size_t path_at = after.find_first_of("/?#");
  const std::string_view authority = after.substr(0, path_at);
  std::string_view path = path_at == std::string_view::npos || after[path_at] != '/' ? std::string_view("/")
                                                                                      : after.substr(path_at);
  if (location.front() == '/') {
    next = std::string(scheme) + "://" + std::string(authority) + std::string(location);
    return true;
  }
  // Relative to the folder of the current path; the query is not part of it.
  path = path.substr(0, path.find_first_of("?#"));
  path = path.substr(0, path.rfind('/') + 1);
  next = std::string(scheme) + "://" + std::string(authority) + std::string(path) + std::string(location);
  return true;
}

size_t ChunkedDecoder::feed(uint8_t* data, size_t size) {
  size_t out = 0, i = 0;
  const auto start_chunk = [this] {
    state_ = left_ == 0 ? State::Trailer : State::Data;
    line_ = 0;
  };
  const auto next_size = [this] {
    state_ = State::Size;
    left_ = 0;
    digits_ = 0;
  };
  while (i < size && state_ != State::Done && state_ != State::Error) {
    const uint8_t c = data[i];
    switch (state_) {
      case State::Size:
        if (const int h = hex_value(c); h >= 0) {
          if (++digits_ > kMaxChunkDigits) {
            state_ = State::Error;
            break;
          }
          left_ = left_ * 16 + static_cast<uint64_t>(h);
          ++i;
        } else if (digits_ == 0) {
          state_ = State::Error;
        } else if (c == ';' || c == ' ' || c == '\t') {
          state_ = State::Extension;
          line_ = 0;
          ++i;
        } else if (c == '\r') {
          state_ = State::SizeEnd;
          ++i;
        } else if (c == '\n') {
          ++i;
          start_chunk();
        } else {
          state_ = State::Error;
        }
        break;
      case State::Extension:
        ++i;
        if (c == '\n')
          start_chunk();
        else if (++line_ > kMaxChunkLine)
          state_ = State::Error;
        break;
      case State::SizeEnd:
        if (c != '\n') {
          state_ = State::Error;
          break;
        }
        ++i;
        start_chunk();
        break;
      case State::Data: {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(left_, size - i));
        if (out != i) std::memmove(data + out, data + i, take);
        out += take;
        i += take;
        left_ -= take;
        if (left_ == 0) state_ = State::DataCr;
        break;
      }
      case State::DataCr:
        ++i;
        if (c == '\r')
          state_ = State::DataLf;
        else if (c == '\n')
          next_size();
        else
          state_ = State::Error;
        break;
      case State::DataLf:
        ++i;
        if (c == '\n')
          next_size();
        else
          state_ = State::Error;
        break;
      case State::Trailer:
        // Lines after the last chunk, up to an empty one.
        ++i;
        if (c == '\n') {
          if (line_ == 0) state_ = State::Done;
          line_ = 0;
        } else if (c != '\r' && ++line_ > kMaxChunkLine) {
          state_ = State::Error;
        }
        break;
      case State::Done:
      case State::Error:
        break;
    }
  }
  return out;
}

std::string part_path(const std::string& native_target) {
  return native_target + ".part";
}

std::string part_record_path(const std::string& native_target) {
  return native_target + ".part.origem";
}

namespace {

uint64_t real_now_ms() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// The window's events are handled this often while the body streams in.
constexpr uint64_t kPumpEveryMs = 20;

std::string cannot_write(std::string_view file) {
  return "Não foi possível gravar o arquivo "_cp + std::string(file) + ".";
}

// Where a part file came from: the address asked for, the validator the
// server gave (the value If-Range sends back), the whole size when known.
struct PartRecord {
  std::string address;
  std::string validator;
  int64_t total = -1;
};

bool read_record(const std::string& path, PartRecord& record) {
  std::FILE* f = platform::open_file(path, "rb");
  if (!f) return false;
  char buffer[16 * 1024];
  const size_t n = std::fread(buffer, 1, sizeof buffer, f);
  std::fclose(f);
  const std::string_view text(buffer, n);
  std::string_view lines[3];
  size_t at = 0;
  for (std::string_view& line : lines) {
    const size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return false;
    line = text.substr(at, end - at);
    at = end + 1;
  }
  record.address = std::string(lines[0]);
  record.validator = std::string(lines[1]);
  record.total = -1;
  if (!lines[2].empty() && !parse_digits(lines[2], record.total)) return false;
  return true;
}

bool write_record(const std::string& path, const PartRecord& record) {
  std::FILE* f = platform::open_file(path, "wb");
  if (!f) return false;
  const std::string text = record.address + "\n" + record.validator + "\n" +
                           (record.total >= 0 ? std::to_string(record.total) : std::string()) + "\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && written;
}

void drop_part(const std::string& part, const std::string& record) {
  platform::remove_file(part);
  platform::remove_file(record);
}

// What one connection gave.
enum class Outcome { Success, Failure, Redirect, Restart };

// One download across its redirections.
struct Job {
  Job(ConsoleRuntime& r, NetState& n, const DownloadRequest& q, DownloadObserver& o)
      : rt(r), net(n), request(q), observer(o) {}
  ConsoleRuntime& rt;
  NetState& net;
  const DownloadRequest& request;
  DownloadObserver& observer;
  std::string target, part, record;  // native paths
  DownloadProgress where;
  bool stopped = false;       // the observer asked
  bool resume_allowed = true;  // false once a resume was answered wrongly
};

// Everything one request holds, released on every way out.
struct Request {
  explicit Request(NetState& n) : net(n) {}
  ~Request() {
    if (file) std::fclose(file);
    conn_free(conn);
    if (socket >= 0) net_close(net, socket);
    if (started) net_stop(net);
  }
  NetState& net;
  bool started = false;
  Socket socket = platform::kNoSocket;
  std::unique_ptr<Connection> conn;
  std::FILE* file = nullptr;
};

// The answer's head, as far as the download needs it.
struct Head {
  int status = -1;
  int64_t length = 0;
  bool has_range = false;
  ContentRange range;
  int64_t whole_size = -1;  // of a 416 answer
  std::string transfer_encoding;
  std::string etag, last_modified;
};

// The value If-Range may send back: a strong ETag, else the date. A value
// with control characters is none (it could not go back in a request line).
std::string validator_of(const Head& head) {
  const std::string& v = !head.etag.empty() && !head.etag.starts_with("W/") ? head.etag : head.last_modified;
  for (const char c : v)
    if (static_cast<uint8_t>(c) < 32 || c == 127) return {};
  return v;
}

Outcome fetch_once(Job& job, std::string_view address, std::string& next) {
  ConsoleRuntime& rt = job.rt;
  NetState& net = job.net;
  HttpAddress parsed;
  const int port = parse_http_address(address, parsed) ? http_port(parsed) : -1;
  if (port < 0) {
    job.observer.failed("Endereço inválido: "_cp + std::string(address));
    return Outcome::Failure;
  }
  Request req(net);
  if (!net_start(net)) {
    job.observer.failed("Erro! provavelmente, não haja conexão com a internet."_cp);
    return Outcome::Failure;
  }
  req.started = true;
  req.socket =
      parsed.secure ? net_connect_ssl(rt, net, parsed.host, port) : net_connect(rt, net, parsed.host, port);
  if (req.socket < 0) return Outcome::Failure;

  // A part is resumed only when it provably came from this address.
  PartRecord record;
  int64_t resume_from = -1;
  if (platform::is_file(job.part)) {
    if (job.resume_allowed && read_record(job.record, record) && record.address == job.request.address)
      resume_from = platform::file_size(job.part);
    else
      drop_part(job.part, job.record);
  }
  std::string request = "GET " + parsed.path + " HTTP/1.0\r\n";
  request += "User-Agent: " + std::string(job.request.user_agent) + "\r\n";
  request += "Accept: */*\r\n";
  request += "Host: " + parsed.host + "\r\n";
  request += "Connection: close\r\n";
  if (resume_from >= 0) {
    request += "Range: bytes=" + std::to_string(resume_from) + "-\r\n";
    if (!record.validator.empty()) request += "If-Range: " + record.validator + "\r\n";
  }
  if (!job.request.cookie.empty()) request += "Cookie: " + std::string(job.request.cookie) + "\r\n";
  request += "\r\n";
  if (!net_write_raw(rt, net, req.socket, request)) return Outcome::Failure;

  // The status line and the headers: bounded in time, lines and bytes.
  req.conn = conn_create(req.socket);
  const uint64_t head_deadline = real_now_ms() + static_cast<uint64_t>(std::max(net.idle_limit_ms, 0));
  auto seconds_left = [&] {
    const uint64_t now = real_now_ms();
    return now >= head_deadline ? 1 : static_cast<int>((head_deadline - now + 999) / 1000);
  };
  std::string line;
  if (!conn_read_line(rt, net, *req.conn, line, seconds_left(), kMaxHeaderLine)) return Outcome::Failure;
  Head head;
  head.status = parse_status_code(line);
  if (head.status == 400) {
    job.observer.failed("Erro http400:Requisição http não foi bem formulada."_cp);
    return Outcome::Failure;
  }
  if (head.status == 404) {
    job.observer.failed("Erro http404: Página não encontrada."_cp);
    return Outcome::Failure;
  }
  size_t head_bytes = line.size();
  for (int lines = 0;; ++lines) {
    const bool got = conn_read_line(rt, net, *req.conn, line, seconds_left(), kMaxHeaderLine);
    head_bytes += line.size() + 2;
    if (line.size() > kMaxHeaderLine || head_bytes > kMaxHeaderBytes || lines >= kMaxHeaderLines) {
      job.observer.failed("A resposta do servidor tem cabeçalhos grandes demais."_cp);
      return Outcome::Failure;
    }
    if (!got) {
      // The end of the connection ends the headers; a line cut off, or a
      // silent server, ends the download.
      if (rt.quitting || job.stopped || !req.conn->at_end || !line.empty()) return Outcome::Failure;
      break;
    }
    if (real_now_ms() > head_deadline) return Outcome::Failure;
    if (line.empty()) break;
    std::string value;
    switch (classify_header(line, value)) {
      case HeaderKind::Location:
        if (!resolve_location(address, value, next) || next.find_first_of("\r\n") != std::string::npos)
          return Outcome::Failure;
        return Outcome::Redirect;
      case HeaderKind::ContentLength:
        if (!parse_content_length(value, head.length)) return Outcome::Failure;
        break;
      case HeaderKind::ContentRange:
        if (!parse_content_range(value, head.range)) head.range.first = -1;
        head.has_range = true;
        // "bytes */N" (a range that cannot be given): the whole's size.
        if (const std::string_view v = trim_blanks(value); starts_upper(v, "BYTES */"))
          if (!parse_digits(v.substr(8), head.whole_size)) head.whole_size = -1;
        break;
      case HeaderKind::TransferEncoding:
        head.transfer_encoding = value;
        break;
      case HeaderKind::ETag:
        head.etag = value;
        break;
      case HeaderKind::LastModified:
        head.last_modified = value;
        break;
      case HeaderKind::Other:
        break;
    }
  }

  bool chunked = false;
  if (!head.transfer_encoding.empty()) {
    if (equal_upper(head.transfer_encoding, "CHUNKED")) {
      chunked = true;
    } else if (!equal_upper(head.transfer_encoding, "IDENTITY")) {
      job.observer.failed("O servidor mandou o arquivo numa codificação que não é aceita: "_cp +
                          head.transfer_encoding);
      return Outcome::Failure;
    }
  }
  // A chunked body carries its own end; a length beside it means nothing.
  const int64_t length = chunked ? 0 : head.length;

  if (head.status == 416 && resume_from >= 0) {
    // Nothing is left to send: the part was whole already (it was cut just
    // before it could take the target's place: the server's size says so),
    // or it is not this resource.
    if (resume_from > 0 && record.total == resume_from && head.whole_size == resume_from) {
      if (!platform::replace_file_with(job.part, job.target)) {
        job.observer.failed(cannot_write(job.request.file));
        return Outcome::Failure;
      }
      platform::remove_file(job.record);
      return Outcome::Success;
    }
    drop_part(job.part, job.record);
    job.resume_allowed = false;
    return Outcome::Restart;
  }

  // Only a whole answer, or the rest of the part asked for, goes to disk;
  // any other answer leaves the files as they were.
  DownloadProgress& where = job.where;
  where = DownloadProgress{};
  where.file = job.request.file;
  if (head.status == 200) {
    req.file = platform::open_file(job.part, "wb");
    PartRecord fresh{std::string(job.request.address), validator_of(head), length > 0 ? length : -1};
    if (!req.file || !write_record(job.record, fresh)) {
      job.observer.failed(cannot_write(job.request.file));
      return Outcome::Failure;
    }
    where.length = length;
  } else if (head.status == 206 && resume_from >= 0) {
    // The rest must start where the part ends, belong to the same whole,
    // and be what the length says; anything else would mix two files.
    const ContentRange& r = head.range;
    const bool fits = head.has_range && r.first == resume_from && !chunked &&
                      (r.total < 0 || r.last == r.total - 1) && (record.total < 0 || r.total == record.total) &&
                      (length == 0 || length == r.last - r.first + 1) &&
                      (validator_of(head).empty() || record.validator.empty() || validator_of(head) == record.validator);
    if (!fits) {
      drop_part(job.part, job.record);
      job.resume_allowed = false;
      return Outcome::Restart;
    }
    job.observer.resuming();
    req.file = platform::open_file(job.part, "ab");
    if (!req.file) {
      job.observer.failed(cannot_write(job.request.file));
      return Outcome::Failure;
    }
    where.resume_offset = resume_from;
    where.length = r.last - r.first + 1;
  } else {
    return Outcome::Failure;
  }

  const bool announced = where.length > 0;
  int64_t remaining = where.length;
  ChunkedDecoder chunks;
  bool complete = false, write_failed = false, malformed = false;
  uint64_t last_pump = real_now_ms();
  // Takes received bytes: decoded, bounded by the length, written. False
  // ends the body.
  auto take = [&](uint8_t* data, size_t n) {
    if (chunked) {
      n = chunks.feed(data, n);
      malformed = chunks.failed();
    }
    if (announced && static_cast<int64_t>(n) > remaining) n = static_cast<size_t>(remaining);
    if (n > 0 && std::fwrite(data, 1, n, req.file) != n) {
      write_failed = true;
      return false;
    }
    where.written += static_cast<int64_t>(n);
    if (announced) remaining -= static_cast<int64_t>(n);
    if (malformed) return false;
    // The last bytes are told too (a click marks them); a stop asked for
    // when everything is there changes nothing.
    const bool stop = !job.observer.progress(where);
    if ((announced && remaining == 0) || (chunked && chunks.done())) {
      complete = true;
      return false;
    }
    if (stop) {
      job.stopped = true;
      return false;
    }
    // On a fast link no wait comes between two receives: the window's
    // events are handled every few milliseconds all the same.
    if (const uint64_t now = real_now_ms(); now - last_pump >= kPumpEveryMs) {
      console_wait_event(rt, 0);
      last_pump = now;
    }
    return !rt.quitting;
  };
  bool going = true;
  if (Connection& c = *req.conn; c.position < c.filled) {
    // What came with the headers.
    going = take(c.buffer.data() + c.position, static_cast<size_t>(c.filled - c.position));
    c.position = c.filled;
  } else if (announced && remaining == 0) {
    complete = true;
    going = false;
  }
  std::vector<uint8_t> buffer(kReceiveSize);
  while (going) {
    const size_t want = announced ? static_cast<size_t>(std::min<int64_t>(remaining, kReceiveSize)) : kReceiveSize;
    const long n = net_receive(rt, net, req.socket, buffer.data(), want);
    if (n <= 0) {
      // Only the peer's own close ends a body of unannounced length well; a
      // reset, an error or a silent server does not.
      if (n == 0 && !announced && !chunked) complete = true;
      if (n == 0 && chunked) malformed = true;  // the last chunk never came
      break;
    }
    going = take(buffer.data(), static_cast<size_t>(n));
  }

  const bool flushed = std::fflush(req.file) == 0 && !std::ferror(req.file);
  const bool closed = std::fclose(req.file) == 0;
  req.file = nullptr;
  if (write_failed || !flushed || !closed) {
    job.observer.failed(cannot_write(job.request.file));
    if (!announced) drop_part(job.part, job.record);
    return Outcome::Failure;
  }
  if (malformed && !job.stopped) {
    job.observer.failed("A resposta do servidor veio malformada."_cp);
    drop_part(job.part, job.record);
    return Outcome::Failure;
  }
  // What the user stopped counts as the download when no length was
  // announced; otherwise the part waits to be resumed.
  if (job.stopped && !announced) complete = true;
  if (!complete) {
    // Only a part whose whole size is known can be resumed safely.
    if (!announced) drop_part(job.part, job.record);
    return Outcome::Failure;
  }
  if (!platform::replace_file_with(job.part, job.target)) {
    job.observer.failed(cannot_write(job.request.file));
    return Outcome::Failure;
  }
  platform::remove_file(job.record);
  return Outcome::Success;
}

// Puts a function in net.wait_interrupted for one download and the one
// before it back on every way out.
class InterruptScope {
 public:
  InterruptScope(NetState& net, std::function<bool()> f) : net_(net), before_(std::move(net.wait_interrupted)) {
    net_.wait_interrupted = std::move(f);
  }
  ~InterruptScope() { net_.wait_interrupted = std::move(before_); }
  InterruptScope(const InterruptScope&) = delete;
  InterruptScope& operator=(const InterruptScope&) = delete;

 private:
  NetState& net_;
  std::function<bool()> before_;
};

}  // namespace

bool http_download(ConsoleRuntime& rt, NetState& net, const DownloadRequest& request, DownloadObserver& observer) {
  if (request.address.empty() || request.file.empty()) return false;
  // A line break inside a value would end its request line early and let
  // the rest of the text (from a web page, say) add lines of its own.
  for (const std::string_view value : {request.address, request.user_agent, request.cookie})
    if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  Job job(rt, net, request, observer);
  job.target = to_native_path(rt.config, request.file);
  job.part = part_path(job.target);
  job.record = part_record_path(job.target);
  job.where.file = request.file;
  // Escape works while the server is awaited too.
  InterruptScope keys(net, [&job] {
    if (job.stopped) return true;
    if (!job.observer.progress(job.where)) job.stopped = true;
    return job.stopped;
  });
  std::string current(request.address);
  for (int hop = 0; hop <= kMaxRedirections; ++hop) {
    std::string next;
    switch (fetch_once(job, current, next)) {
      case Outcome::Success:
        return true;
      case Outcome::Failure:
        return false;
      case Outcome::Redirect:
        current = std::move(next);
        break;
      case Outcome::Restart:
        break;
    }
    if (rt.quitting || job.stopped) return false;
  }
  return false;
}

}  // namespace cantoria::net
