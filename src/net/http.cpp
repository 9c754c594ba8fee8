#include "net/http.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "config/script_files.h"
#include "console/console.h"
#include "console/console_runtime.h"
#include "speech/front_end.h"
#include "speech/speech_runtime.h"
#include "text/cp1252.h"
#include "text/literal.h"

namespace cantoria::net {
namespace {

// Content-Length absent or 0: read until the server closes.
constexpr int64_t kUnannouncedRemaining = 999999999;
constexpr int kBlockSize = 4096;
constexpr size_t kFileBufferSize = 1 << 20;
constexpr size_t kReceiveSize = 256 * 1024;
constexpr uint64_t kPumpEveryMs = 20;
constexpr uint8_t kEnter = 13, kEscape = 27, kSpace = 32;

bool starts_upper(std::string_view line, std::string_view word) {
  if (line.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (text::to_upper_high_range(line[i]) != word[i]) return false;
  return true;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// "General" format with three significant digits, the exponent dropped
// (the numbers told are never that small or large), the decimal comma of
// Portuguese.
std::string three_digits(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3G", value);
  std::string out(buffer);
  if (const size_t e = out.find('E'); e != std::string::npos) out.erase(e);
  for (char& c : out)
    if (c == '.') c = ',';
  return out;
}

struct Download {
  std::string file_name;  // as the script gave it
  int64_t resume_offset = 0;
  int64_t length = 0;
  bool announced = false;
  int64_t written = 0;  // body bytes written in this run
};

}  // namespace

void http_progress_report(SpeechRuntime& rt, std::string_view file, int64_t resume_offset, int64_t length,
                          int64_t written) {
  Download d;
  d.file_name = std::string(file);
  d.resume_offset = resume_offset;
  d.length = length;
  d.announced = length != 0;
  d.written = written;
  constexpr int64_t kKB = 1024, kMB = kKB * 1024, kGB = kMB * 1024;
  const int64_t current = d.resume_offset + d.written;
  if (d.announced) {
    const int64_t total = d.length + d.resume_offset;
    speak(rt, "Recebidos: ");
    speak(rt, three_digits(total > 0 ? double(current) / double(total) * 100.0 : 0.0) + "% de ");
    if (total >= kGB)
      speak(rt, std::to_string(total / kGB) + "GB.");
    else if (total >= kMB)
      speak(rt, std::to_string(total / kMB) + "MB.");
    else if (total >= kKB)
      speak(rt, std::to_string(total / kKB) + "KB.");
    else
      speak(rt, std::to_string(total) + "Bytes.");
  } else {
    speak(rt, std::to_string(current) + " bytes escritos em disco.");
  }
  if (current >= kGB)
    speak(rt, three_digits(double(current) / double(kGB)) + " GigaBytes gravados.");
  else if (current >= kMB)
    speak(rt, three_digits(double(current) / double(kMB)) + " MegaBytes gravados.");
  else if (current >= kKB)
    speak(rt, three_digits(double(current) / double(kKB)) + " KBytes gravados.");
  else
    speak(rt, std::to_string(current) + " Bytes gravados.");
  speak(rt, "Arquivo: " + d.file_name);
  speak(rt, "");
}

namespace {

// True when the user chose to stop.
bool ask_to_stop(SpeechRuntime& rt) {
  write_line_and_speak(rt, "Deseja parar o download?");
  const uint8_t key = read_key_and_say(rt);
  console_write(rt, std::string(1, static_cast<char>(key)) + "\r\n");
  if (key != 'S' && key != 's' && !rt.quitting) return false;
  write_line_and_speak(rt, "O download foi interrompido.");
  return true;
}

// What one connection gave: a redirection, or the end of the download.
enum class Outcome { Success, Failure, Redirect };

// Everything one request holds, released on every way out.
struct Request {
  Request(NetState& n) : net(n) {}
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

Outcome fetch_once(SpeechRuntime& rt, NetState& net, std::string_view address, Download& d, bool& beep,
                   std::string_view user_agent, std::string_view cookie, std::string& next) {
  HttpAddress parsed;
  if (!parse_http_address(address, parsed)) return Outcome::Failure;
  Request req(net);
  if (!net_start(net)) {
    write_line_and_speak(rt, "Erro! provavelmente, não haja conexão com a internet."_cp);
    return Outcome::Failure;
  }
  req.started = true;
  const int port = http_port(parsed);
  if (port < 0) return Outcome::Failure;
  req.socket =
      parsed.secure ? net_connect_ssl(rt, net, parsed.host, port) : net_connect(rt, parsed.host, port);
  if (req.socket < 0) return Outcome::Failure;

  // The target file is looked at anew for every request.
  const int64_t existing =
      script_file_exists(rt.config, d.file_name) ? script_file_size(rt.config, d.file_name) : -1;
  std::string request = "GET " + parsed.path + " HTTP/1.0\r\n";
  request += "User-Agent: " + std::string(user_agent) + "\r\n";
  request += "Accept: */*\r\n";
  request += "Host: " + parsed.host + "\r\n";
  request += "Connection: close\r\n";
  if (existing >= 0) request += "Range: bytes=" + std::to_string(existing) + "-\r\n";
  if (!cookie.empty()) request += "Cookie: " + std::string(cookie) + "\r\n";
  request += "\r\n";
  if (!net_write_raw(rt, net, req.socket, request)) return Outcome::Failure;

  req.conn = conn_create(req.socket);
  std::string line;
  if (!conn_read_line(rt, net, *req.conn, line, kHttpIdleSeconds, kMaxHeaderLine)) return Outcome::Failure;
  const int status = parse_status_code(line);
  if (status == 400) {
    write_line_and_speak(rt, "Erro http400:Requisição http não foi bem formulada."_cp);
    return Outcome::Failure;
  }
  if (status == 404) {
    write_line_and_speak(rt, "Erro http404: Página não encontrada."_cp);
    return Outcome::Failure;
  }
  if (status == 206 && existing >= 0) write_line_and_speak(rt, "Retomando download");

  int64_t length = 0;
  for (;;) {
    if (!conn_read_line(rt, net, *req.conn, line, kHttpIdleSeconds, kMaxHeaderLine)) {
      // The end of the connection ends the headers; a line cut off or too
      // long, or a silent server, ends the download.
      if (rt.quitting || !req.conn->at_end || !line.empty()) return Outcome::Failure;
      break;
    }
    if (line.empty()) break;
    std::string value;
    switch (classify_header(line, value)) {
      case HeaderKind::Location:
        if (!resolve_location(address, value, next) || next.find_first_of("\r\n") != std::string::npos)
          return Outcome::Failure;
        return Outcome::Redirect;
      case HeaderKind::ContentLength:
        if (!parse_content_length(value, length)) return Outcome::Failure;
        break;
      case HeaderKind::Other:
        break;
    }
  }

  // Only a whole answer, or the rest of the file asked for, goes to disk;
  // any other answer leaves the file as it was.
  if (status == 200) {
    req.file = open_script_file(rt.config, d.file_name, "wb");
    d.resume_offset = 0;
  } else if (status == 206 && existing >= 0) {
    req.file = open_script_file(rt.config, d.file_name, "r+b");
    d.resume_offset = existing;
    if (req.file && std::fseek(req.file, static_cast<long>(existing), SEEK_SET) != 0) return Outcome::Failure;
  } else {
    return Outcome::Failure;
  }
  if (!req.file) return Outcome::Failure;

  d.length = length;
  d.announced = length != 0;
  int64_t remaining = d.announced ? length : kUnannouncedRemaining;
  uint8_t block[kBlockSize];
  // The body is received in large pieces and handed on in blocks: the
  // blocks keep the beep and the look at the keys every 4096 bytes, the
  // large receives keep the system calls few on a fast link.
  std::vector<uint8_t> bulk(kReceiveSize);
  int bulk_at = 0, bulk_filled = 0;
  // Blocks go to the disk in larger writes.
  std::setvbuf(req.file, nullptr, _IOFBF, kFileBufferSize);
  uint64_t last_pump = console_now_ms(rt);
  bool broken = false;
  for (;;) {
    const int size = static_cast<int>(std::min<int64_t>(remaining, kBlockSize));
    int got = 0;
    bool ended = false;
    const uint8_t* data = block;
    if (req.conn->position >= req.conn->filled && bulk_filled - bulk_at >= size) {
      // A whole block is there: it goes to the file from where it lies.
      data = bulk.data() + bulk_at;
      bulk_at += size;
      got = size;
    }
    while (got < size) {
      Connection& c = *req.conn;
      if (c.position < c.filled) {  // what came with the headers first
        const int take = std::min(size - got, c.filled - c.position);
        std::copy_n(c.buffer.data() + c.position, take, block + got);
        c.position += take;
        got += take;
      } else if (bulk_at < bulk_filled) {
        const int take = std::min(size - got, bulk_filled - bulk_at);
        std::copy_n(bulk.data() + bulk_at, take, block + got);
        bulk_at += take;
        got += take;
      } else {
        const long n = net_receive(rt, net, req.socket, bulk.data(), bulk.size());
        if (n <= 0) {
          // Only the peer's own close ends a body of unannounced length
          // well; a reset, an error or a silent server does not.
          ended = true;
          broken = n < 0;
          break;
        }
        bulk_at = 0;
        bulk_filled = static_cast<int>(n);
      }
    }
    if (got == 0 || std::fwrite(data, 1, static_cast<size_t>(got), req.file) != static_cast<size_t>(got))
      break;
    d.written += got;
    if (d.announced) remaining -= got;
    if (ended) break;
    if (beep) click_sound(rt);
    // The window's events are handled every few milliseconds rather than
    // for every block: on a fast link that is thousands of times a second.
    if (const uint64_t now = console_now_ms(rt); now - last_pump >= kPumpEveryMs) {
      pump_all_messages(rt);
      last_pump = now;
    }
    if (rt.console.key_count > 0) {
      const uint8_t key = console_read_key(rt);
      if (key == kEnter) {
        std::fflush(req.file);
        http_progress_report(rt, d.file_name, d.resume_offset, d.length, d.written);
      } else if (key == kSpace) {
        beep = !beep;
      } else if (key == kEscape && ask_to_stop(rt)) {
        break;
      }
    }
    if (rt.quitting) break;
  }
  const bool closed_ok = std::fclose(req.file) == 0;
  req.file = nullptr;
  if (!closed_ok || broken) return Outcome::Failure;
  return !d.announced || remaining <= 1 ? Outcome::Success : Outcome::Failure;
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
  std::string rest(address.substr(scheme_end + 3));
  if (const size_t colon = rest.find(':'); colon != std::string::npos) {
    const size_t slash = rest.find('/', colon + 1);
    parsed.port_text =
        rest.substr(colon + 1, slash == std::string::npos ? std::string::npos : slash - colon - 1);
    const std::string with_colon = ":" + parsed.port_text;
    for (size_t at = rest.find(with_colon); at != std::string::npos; at = rest.find(with_colon, at))
      rest.erase(at, with_colon.size());
  }
  if (const size_t slash = rest.find('/'); slash != std::string::npos) {
    parsed.host = rest.substr(0, slash);
    parsed.path = rest.substr(slash);
  } else {
    parsed.host = rest;
    parsed.path = "/";
  }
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
  HeaderKind kind = HeaderKind::Other;
  if (starts_upper(line, "LOCATION"))
    kind = HeaderKind::Location;
  else if (starts_upper(line, "CONTENT-LENGTH"))
    kind = HeaderKind::ContentLength;
  if (kind == HeaderKind::Other) return kind;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return HeaderKind::Other;
  // The name itself must end at the colon: "Locations:" is another header.
  if (trim_blanks(line.substr(0, colon)).size() != (kind == HeaderKind::Location ? 8u : 14u))
    return HeaderKind::Other;
  value = std::string(trim_blanks(line.substr(colon + 1)));
  return kind;
}

bool parse_content_length(std::string_view text, int64_t& length) {
  text = trim_blanks(text);
  if (text.empty() || text.size() > 18) return false;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  length = value;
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
  const size_t path_at = after.find('/');
  const std::string_view authority = after.substr(0, path_at);
  std::string_view path = path_at == std::string_view::npos ? std::string_view("/") : after.substr(path_at);
  if (location.front() == '/') {
    next = std::string(scheme) + "://" + std::string(authority) + std::string(location);
    return true;
  }
  // Relative to the folder of the current path; the query is not part of it.
  path = path.substr(0, path.find('?'));
  path = path.substr(0, path.rfind('/') + 1);
  next = std::string(scheme) + "://" + std::string(authority) + std::string(path) + std::string(location);
  return true;
}

bool http_download(SpeechRuntime& rt, NetState& net, std::string_view address, std::string_view file,
                   bool beep, std::string_view user_agent, std::string_view cookie) {
  if (address.empty() || file.empty()) return false;
  // A line break inside a value would end its request line early and let
  // the rest of the text (from a web page, say) add lines of its own.
  for (const std::string_view value : {address, user_agent, cookie})
    if (value.find_first_of("\r\n") != std::string_view::npos) return false;
  Download d;
  d.file_name = std::string(file);
  std::string current(address);
  for (int hop = 0; hop <= kMaxRedirections; ++hop) {
    std::string next;
    switch (fetch_once(rt, net, current, d, beep, user_agent, cookie, next)) {
      case Outcome::Success:
        return true;
      case Outcome::Failure:
        return false;
      case Outcome::Redirect:
        current = std::move(next);
        break;
    }
    if (rt.quitting) return false;
  }
  return false;
}

}  // namespace cantoria::net
