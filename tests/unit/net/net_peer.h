// Loopback peers for the network tests: tests/net/test_server.py started as
// a child that serves on 127.0.0.1 until the test lets go of its input.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace cantoria::testing {

inline std::string peer_script() {
  return std::string(CANTORIA_SOURCE_DIR) + "/tests/net/test_server.py";
}

// Runs test_server.py with the arguments; a server's port is read from its
// first line. The child ends when this object goes (its input closes).
class Peer {
 public:
  explicit Peer(std::vector<std::string> args, bool read_port = true) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> argv = {"python3", peer_script()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", &actions, nullptr, raw.data(), environ) != 0)
      throw std::runtime_error("spawn");
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    input_ = in[1];
    output_ = fdopen(out[0], "r");
    if (read_port) {
      const std::string first = line();
      if (first.rfind("PORT ", 0) != 0) throw std::runtime_error("peer did not start: " + first);
      port_ = std::atoi(first.c_str() + 5);
    }
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;
  ~Peer() {
    ::close(input_);
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    if (output_) std::fclose(output_);
  }

  int port() const { return port_; }
  // One line of the child's output, without its end.
  std::string line() {
    char buffer[4096];
    if (!std::fgets(buffer, sizeof buffer, output_)) return {};
    std::string s(buffer);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  FILE* output_ = nullptr;
  int port_ = 0;
};

// Certificates made once per test program in a fresh folder, removed at
// exit. The name lives on the heap so that it outlasts the exit handlers.
inline const std::string& test_certificates() {
  static const std::string* folder = [] {
    char pattern[] = "/tmp/cantoria_certs_XXXXXX";
    auto* dir = new std::string(mkdtemp(pattern));
    {
      Peer maker({"certs", *dir}, false);
      maker.line();  // ends when the certificates are made
    }
    std::atexit([] { std::filesystem::remove_all(*folder); });
    return dir;
  }();
  return *folder;
}

// The bytes the test server sends as the body of /file.
inline std::string body_bytes(size_t n, size_t start = 0) {
  std::string s;
  for (size_t i = start; i < start + n; ++i) s += static_cast<char>((i * 7 + 3) % 251);
  return s;
}

inline std::string read_whole(const std::string& path) {
  std::string s;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) s.append(buffer, n);
    std::fclose(f);
  }
  return s;
}

inline void write_whole(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

}  // namespace cantoria::testing
