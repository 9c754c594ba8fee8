// The page service's own small web server: GET and HEAD on loopback, one
// request per connection, a thread per connection so that a slow or idle
// client never holds up another, answers only for this machine's own names
// (a page elsewhere cannot reach the library through DNS rebinding), and
// byte ranges for media files: a single range or 416, never multipart.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vidaria::pages {

struct HttpRequest {
  std::string method;  // "GET" or "HEAD"
  std::string path;    // without the query, not decoded
  std::string query;   // after "?", raw
  std::map<std::string, std::string> headers;  // names in lower case

  std::string header(const std::string& lower_name) const;
  // The first value of a query key, percent-decoded ("+" is a blank); empty
  // when the key is absent.
  std::string param(std::string_view key) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::string body;
  std::string location;  // a redirection's target
  // A media file instead of the body; ranges apply to it only.
  std::filesystem::path file;
};

using HttpHandler = std::function<void(const HttpRequest&, HttpResponse&)>;

// What a Range header asks of a file of `size` bytes.
struct RangeAnswer {
  enum Kind { Whole, Part, Unsatisfiable } kind = Whole;
  uint64_t first = 0, length = 0;
};
// One range ("bytes=a-b", "bytes=a-", "bytes=-n") gives Part or
// Unsatisfiable; no header, a malformed one or several ranges give Whole.
RangeAnswer answer_range(std::string_view range_header, uint64_t size);

// The Host header names this machine on our port: 127.0.0.1, localhost or
// [::1], with the port or without it.
bool host_allowed(std::string_view host, int port);

class HttpServer {
 public:
  struct Limits {
    int header_ms = 10000;         // the whole request head must come in this time
    int write_stall_ms = 30000;    // a reader that takes nothing for this long is dropped
    size_t max_head = 16 * 1024;   // bytes of request line and headers
    int max_connections = 512;     // beyond this, new ones get 503 at once
  };

  HttpServer() = default;
  explicit HttpServer(Limits limits) : limits_(limits) {}
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void get(std::string path, HttpHandler handler);

  // Listens on 127.0.0.1 (port 0: any free port); the port, or -1.
  int bind_loopback(int port);
  // Accepts until the process ends.
  void run();

 private:
  void serve(int fd);
  void answer(int fd, const HttpRequest& req, const HttpResponse& res);

  Limits limits_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::atomic<int> active_{0};
  std::vector<std::pair<std::string, HttpHandler>> routes_;
};

}  // namespace vidaria::pages
