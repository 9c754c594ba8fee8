/*
 * Serves one request per accepted loopback connection. run accepts each socket and hands it to a
 * detached thread running serve, which reads the head under a deadline and parses it. serve then
 * rejects bad requests, foreign hosts and other methods, calls the handler registered for the
 * exact path, and passes the response to answer. answer writes the head and either the in-memory
 * body or the response's file, honouring a single byte range. The atomic active_ counter, shared
 * by the accept loop and the connection threads, caps concurrent connections. bind_loopback must
 * run before run, which needs listen_fd_, and serve checks Host against port_.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "pages.h"

namespace vidaria::pages {
namespace {

using Clock = std::chrono::steady_clock;

// Folds only ASCII A-Z; every other byte, including UTF-8, passes unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Blanks and tabs go from both ends, but a carriage return only from the end, which strips the CR
// of a CRLF line ending.
std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Accepts plain decimal digits only, with no sign or blank, and fails on empty text. The 19-digit
// cap keeps the value below 10^19, which fits in uint64_t, so the loop cannot overflow.
bool parse_number(std::string_view text, uint64_t& value) {
  if (text.empty() || text.size() > 19) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  return true;
}

// An unlisted status still appears as its own number in the status line, but with this fallback
// phrase.
const char* reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 206: return "Partial Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 431: return "Request Header Fields Too Large";
    case 503: return "Service Unavailable";
    default: return "Internal Server Error";
  }
}

// Clamped at 0 once the deadline has passed, so poll never gets a negative (infinite) timeout; 0
// makes it return at once.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Writes every byte or returns false. Each round waits up to stall_ms for room, so the limit
// applies per stall, not to the whole body. A poll timeout or any send error other than EINTR or
// EAGAIN ends the write, and MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE.
bool send_all(int fd, const char* data, size_t size, int stall_ms) {
  while (size > 0) {
    pollfd p{fd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, stall_ms);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads the request head (up to the empty line). 0 when it came, else the
// status to answer (0 with nothing sent when the client went away).
int read_head(int fd, const HttpServer::Limits& limits, std::string& head) {
  // One deadline covers the whole head rather than each read, so a client sending a byte at a time
  // is still cut off after header_ms.
  const auto deadline = Clock::now() + std::chrono::milliseconds(limits.header_ms);
  char buffer[4096];
  while (true) {
    // The end of the head is looked for before the size limit, so a head whose blank line already
    // arrived is accepted even if more bytes followed it.
    if (head.find("\r\n\r\n") != std::string::npos || head.find("\n\n") != std::string::npos) return 0;
    // Checked only between reads, so head can pass max_head by up to one 4096-byte read before the
    // 431 answer.
    if (head.size() > limits.max_head) return 431;
    const int left = remaining_ms(deadline);
    // -1 means the time ran out; serve then closes the socket without answering.
    if (left == 0) return -1;
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // A close or error before any byte counts as a client that went away and gets no answer, while
    // a close after some bytes gets 400.
    if (n <= 0) return head.empty() ? -1 : 400;  // closed in the middle of the head
    head.append(buffer, static_cast<size_t>(n));
  }
}

// Splits the request line at its first and last blank, so a target that holds blanks is taken
// whole. A method, a target starting with '/' and a version starting with HTTP/ are all required.
bool parse_head(const std::string& head, HttpRequest& req) {
  size_t line_end = head.find('\n');
  const std::string_view request_line = trim(std::string_view(head).substr(0, line_end));
  const size_t sp1 = request_line.find(' ');
  const size_t sp2 = request_line.rfind(' ');
  // sp2 == sp1 means only one blank, e.g. "GET /" with no version.
  if (sp1 == std::string_view::npos || sp2 == sp1) return false;
  req.method = std::string(request_line.substr(0, sp1));
  const std::string_view target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  if (!request_line.substr(sp2 + 1).starts_with("HTTP/") || target.empty() || target[0] != '/') return false;
  const size_t q = target.find('?');
  req.path = std::string(target.substr(0, q));
  // Without a '?' the query stays empty; "/a?" also gives an empty query.
  if (q != std::string_view::npos) req.query = std::string(target.substr(q + 1));
  // Header lines are read up to the first empty line. A line without a colon, or one starting with
  // a colon, rejects the whole request.
  while (line_end != std::string::npos) {
    const size_t start = line_end + 1;
    line_end = head.find('\n', start);
    const std::string_view line = trim(std::string_view(head).substr(start, line_end - start));
    if (line.empty()) break;
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string name = lower(trim(line.substr(0, colon)));
    // For a repeated header the first value wins.
    if (!req.headers.count(name)) req.headers[name] = std::string(trim(line.substr(colon + 1)));
  }
  return true;
}

}  // namespace

// An absent header and an empty one both give an empty string.
std::string HttpRequest::header(const std::string& lower_name) const {
  const auto it = headers.find(lower_name);
  return it == headers.end() ? std::string() : it->second;
}

// Walks the '&'-separated pairs in order and returns the first whose raw key equals key, with its
// value passed through decode_query_value. A bare key with no '=' gives an empty string, just as
// an absent key does.
std::string HttpRequest::param(std::string_view key) const {
  std::string_view rest = query;
  while (!rest.empty()) {
    const size_t amp = rest.find('&');
    const std::string_view pair = rest.substr(0, amp);
    const size_t eq = pair.find('=');
    if (pair.substr(0, eq) == key) return eq == std::string_view::npos ? std::string() : decode_query_value(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    rest.remove_prefix(amp + 1);
  }
  return {};
}

// For size 1000: "bytes=0-499" gives Part 0,500; "bytes=500-" gives Part 500,500; "bytes=-200"
// gives Part 800,200; "bytes=-5000" clamps to Part 0,1000; "bytes=1000-" is Unsatisfiable;
// "bytes=9-3" falls back to Whole.
RangeAnswer answer_range(std::string_view header, uint64_t size) {
  RangeAnswer whole;
  header = trim(header);
  if (!header.starts_with("bytes=")) return whole;
  const std::string_view spec = trim(header.substr(6));
  if (spec.find(',') != std::string_view::npos) return whole;  // several ranges: the whole file
  const size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return whole;
  const std::string_view a = trim(spec.substr(0, dash)), b = trim(spec.substr(dash + 1));
  uint64_t first = 0, last = 0;
  if (a.empty()) {  // the last b bytes
    if (!parse_number(b, last)) return whole;
    // A zero-byte suffix, or any suffix on an empty file, asks for nothing.
    if (last == 0 || size == 0) return {RangeAnswer::Unsatisfiable, 0, 0};
    const uint64_t length = last < size ? last : size;
    return {RangeAnswer::Part, size - length, length};
  }
  if (!parse_number(a, first)) return whole;
  if (b.empty()) {
    // On an empty file last becomes 0, and the first >= size check below then answers
    // Unsatisfiable.
    last = size == 0 ? 0 : size - 1;
  } else if (!parse_number(b, last) || last < first) {
    return whole;
  }
  if (first >= size) return {RangeAnswer::Unsatisfiable, 0, 0};
  // An end beyond the file is clamped, so "bytes=0-999999" on 1000 bytes serves bytes 0 to 999.
  if (last >= size) last = size - 1;
  return {RangeAnswer::Part, first, last - first + 1};
}

// A bracketed IPv6 name keeps its brackets, so only the literal "[::1]" matches. Anything after
// the name other than ':' rejects. "LocalHost:8080" passes for port 8080, but "localhost:" fails
// because an empty port does not parse.
bool host_allowed(std::string_view host, int port) {
  host = trim(host);
  if (host.empty()) return true;  // an old client that names no host; browsers always do
  std::string_view name = host, port_text;
  bool has_port = false;
  const size_t name_end = host.starts_with("[") ? host.find(']') : host.find(':');
  if (host.starts_with("[") && name_end == std::string_view::npos) return false;
  const size_t colon = host.starts_with("[") ? name_end + 1 : name_end;
  if (colon < host.size()) {
    if (host[colon] != ':') return false;
    name = host.substr(0, colon);
    port_text = host.substr(colon + 1);
    has_port = true;
  }
  const std::string n = lower(name);
  if (n != "127.0.0.1" && n != "localhost" && n != "[::1]") return false;
  uint64_t p = 0;
  return !has_port || (parse_number(port_text, p) && p == static_cast<uint64_t>(port));
}

// Closes only the listening socket; each connection thread closes its own socket.
HttpServer::~HttpServer() {
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

void HttpServer::get(std::string path, HttpHandler handler) {
  routes_.emplace_back(std::move(path), std::move(handler));
}

// SO_REUSEADDR lets a restart bind a port still held by closing connections. getsockname reads
// back the real port, which is what makes port 0 useful.
int HttpServer::bind_loopback(int port) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return -1;
  const int yes = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 256) != 0)
    return -1;
  socklen_t len = sizeof addr;
  if (::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return -1;
  port_ = ntohs(addr.sin_port);
  return port_;
}

// Loops until accept fails with an error not handled here. When descriptors or memory run out, it
// waits 50 ms and retries instead of stopping.
void HttpServer::run() {
  while (true) {
    const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let connections end
        continue;
      }
      return;
    }
    // Only this thread increments active_, and it checks first, so active_ never exceeds
    // max_connections. The busy reply is sent without blocking and its result is ignored.
    if (active_.load() >= limits_.max_connections) {
      static const char kBusy[] =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      ::send(fd, kBusy, sizeof kBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      ::close(fd);
      continue;
    }
    // Counted before the thread starts and undone if the thread cannot be created; otherwise the
    // thread decrements it after serve returns.
    ++active_;
    try {
      std::thread([this, fd] {
        serve(fd);
        --active_;
      }).detach();
    } catch (const std::system_error&) {
      --active_;
      ::close(fd);
    }
  }
}

// Except after a timeout or a silent close, one answer is sent per connection, then the socket is
// drained and closed.
void HttpServer::serve(int fd) {
  std::string head;
  HttpRequest req;
  HttpResponse res;
  const int early = read_head(fd, limits_, head);
  if (early < 0) {
    ::close(fd);
    return;
  }
  // read_head's status (431 or 400) is kept, and a parse failure gets 400.
  if (early > 0 || !parse_head(head, req)) {
    res.status = early > 0 ? early : 400;
    res.body = "Pedido inválido.\n";
  } else if (!host_allowed(req.header("host"), port_)) {
    // A page of another site that reached us under its own name.
    res.status = 403;
    res.body = "Este serviço só atende a este computador (127.0.0.1).\n";
  } else if (req.method != "GET" && req.method != "HEAD") {
    res.status = 405;
    res.body = "Só GET e HEAD.\n";
  } else {
    // The 404 stands unless a route path equals the raw request path exactly, without the query. A
    // match starts from a fresh default response, so the handler sees status 200 and text/plain.
    res.status = 404;
    res.body = "Página não encontrada.\n";
    for (const auto& [path, handler] : routes_) {
      if (path != req.path) continue;
      res = HttpResponse();
      handler(req, res);
      break;
    }
  }
  answer(fd, req, res);
  // The answer is out: tell the client so, and take what it still sends
  // for a moment, so that closing does not reset the connection under an
  // answer it has not read yet.
  ::shutdown(fd, SHUT_WR);
  char sink[4096];
  const auto deadline = Clock::now() + std::chrono::milliseconds(1000);
  // Draining stops after 64 KiB or one second, whichever comes first, so a client that keeps
  // sending cannot hold the thread.
  for (size_t drained = 0; drained < 64 * 1024;) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, remaining_ms(deadline)) <= 0) break;
    const ssize_t n = ::recv(fd, sink, sizeof sink, 0);
    if (n <= 0) break;
    drained += static_cast<size_t>(n);
  }
  ::close(fd);
}

// For a file response, status and Content-Length come from the file size and the Range header, not
// from res. A file that cannot be sized or opened becomes a 404 with length 0.
void HttpServer::answer(int fd, const HttpRequest& req, const HttpResponse& res) {
  int status = res.status;
  std::string extra;
  uint64_t length = res.body.size(), first = 0;
  std::FILE* file = nullptr;
  if (!res.file.empty()) {
    std::error_code ec;
    const uint64_t size = std::filesystem::file_size(res.file, ec);
    // When file_size fails, the file is not opened, and both failures are treated as a missing
    // file.
    file = ec ? nullptr : std::fopen(res.file.c_str(), "rb");
    if (!file) {
      status = 404;
      length = 0;
    } else {
      extra += "Accept-Ranges: bytes\r\n";
      const RangeAnswer range = answer_range(req.header("range"), size);
      length = size;
      if (range.kind == RangeAnswer::Part) {
        status = 206;
        first = range.first;
        length = range.length;
        // first + length - 1 is the last byte served: first 800 and length 200 on 1000 bytes give
        // "bytes 800-999/1000".
        extra += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(first + length - 1) + "/" +
                 std::to_string(size) + "\r\n";
      } else if (range.kind == RangeAnswer::Unsatisfiable) {
        status = 416;
        length = 0;
        extra += "Content-Range: bytes */" + std::to_string(size) + "\r\n";
      }
    }
  }
  if (!res.location.empty()) extra += "Location: " + res.location + "\r\n";
  std::string out = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
  out += "Content-Type: " + res.content_type + "\r\n";
  out += "Content-Length: " + std::to_string(length) + "\r\n";
  out += extra;
  out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  const bool body = req.method != "HEAD";
  // A HEAD request gets the same headers, including Content-Length, but no body. A file that
  // failed to open changes the status, so the handler's body is skipped then.
  if (file == nullptr && body && status == res.status) out += res.body;
  bool ok = send_all(fd, out.data(), out.size(), limits_.write_stall_ms);
  if (file) {
    // Streams from first in 64 KiB chunks. A failed head write, a HEAD request or a zero length
    // skips the body, but the file is still closed.
    if (ok && body && length > 0 && ::fseeko(file, static_cast<off_t>(first), SEEK_SET) == 0) {
      char buffer[64 * 1024];
      while (ok && length > 0) {
        const size_t want = length < sizeof buffer ? static_cast<size_t>(length) : sizeof buffer;
        const size_t got = std::fread(buffer, 1, want, file);
        if (got == 0) break;  // the file shrank: the client sees a short body
        ok = send_all(fd, buffer, got, limits_.write_stall_ms);
        length -= got;
      }
    }
    std::fclose(file);
  }
}

}  // namespace vidaria::pages
