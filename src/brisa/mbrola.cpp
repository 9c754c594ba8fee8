#include "brisa/mbrola.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "text/literal.h"

extern char** environ;

namespace cantoria::mbrola {

namespace {

constexpr size_t kMessagesKept = 2048;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

void set_error(State& s, int code, const std::string& text) {
  if (s.last_error != kOk) return;  // keep the first cause
  s.last_error = code;
  s.last_error_text = text;
}

// Reads whatever the child wrote to its error stream; a fatal message is an
// error even before the child has exited.
void drain_messages(State& s) {
  char buf[512];
  while (s.child.err >= 0) {
    const ssize_t n = ::read(s.child.err, buf, sizeof buf);
    if (n > 0) {
      if (s.messages.size() < kMessagesKept) s.messages.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n == 0) close_fd(s.child.err);
    break;
  }
  if (s.messages.find("Fatal") != std::string::npos || s.messages.find("FATAL") != std::string::npos ||
      s.messages.find("rror") != std::string::npos) {
    const size_t at = std::min({s.messages.find("Fatal"), s.messages.find("FATAL"), s.messages.find("rror")});
    std::string line = s.messages.substr(at == std::string::npos ? 0 : at);
    line = line.substr(0, line.find('\n'));
    set_error(s, kChildFailed, line);
  }
}

// Reads what is ready on the child's output into `pending`. Returns false
// at the end of the stream.
bool drain_output(State& s) {
  uint8_t buf[16384];
  while (s.child.out >= 0) {
    const ssize_t n = ::read(s.child.out, buf, sizeof buf);
    if (n > 0) {
      s.pending.insert(s.pending.end(), buf, buf + n);
      continue;
    }
    if (n == 0) {
      close_fd(s.child.out);
      return false;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  }
  return false;
}

// Collects the child's exit status once its streams are closed.
void reap(State& s, bool kill_it) {
  Child& c = s.child;
  close_fd(c.in);
  if (c.pid > 0) {
    if (kill_it) ::kill(c.pid, SIGKILL);
    int status = 0;
    pid_t r;
    do r = ::waitpid(c.pid, &status, 0);
    while (r < 0 && errno == EINTR);
    if (!kill_it && r == c.pid) {
      if (WIFSIGNALED(status)) {
        set_error(s, kChildFailed, "mbrola terminou pelo sinal " + std::to_string(WTERMSIG(status)));
      } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0) {
        drain_messages(s);
        set_error(s, kChildFailed, "mbrola terminou com o código "_cp + std::to_string(WEXITSTATUS(status)));
      }
    }
  }
  close_fd(c.out);
  close_fd(c.err);
  c = Child{};
}

bool spawn_child(State& s) {
  int in_pair[2], out_pipe[2], err_pipe[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in_pair) != 0) return false;
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) {
    ::close(in_pair[0]), ::close(in_pair[1]);
    return false;
  }
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ::close(in_pair[0]), ::close(in_pair[1]), ::close(out_pipe[0]), ::close(out_pipe[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in_pair[1], 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  char volume[32];
  std::snprintf(volume, sizeof volume, "%g", static_cast<double>(s.volume_ratio));
  std::vector<std::string> args = {s.program};
  // Without -e a missing diphone stops the program; the synthesiser bridges
  // gaps itself, so a rare one left over is better as silence than as a lost text.
  args.push_back("-e");
  if (s.volume_ratio != 1.0f) args.insert(args.end(), {"-v", volume});
  args.insert(args.end(), {s.database, "-", "-.raw"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  const int rc = s.program.find('/') == std::string::npos
                     ? posix_spawnp(&pid, s.program.c_str(), &actions, &attr, argv.data(), environ)
                     : posix_spawn(&pid, s.program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(in_pair[1]), ::close(out_pipe[1]), ::close(err_pipe[1]);
  if (rc != 0) {
    ::close(in_pair[0]), ::close(out_pipe[0]), ::close(err_pipe[0]);
    return false;
  }
  for (int fd : {in_pair[0], out_pipe[0], err_pipe[0]}) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  s.child = Child{pid, in_pair[0], out_pipe[0], err_pipe[0], false, false};
  s.messages.clear();
  return true;
}

bool ensure_child(State& s) {
  if (s.child.pid > 0 && !s.child.flushed) return true;
  if (s.child.pid > 0) reap(s, true);
  if (spawn_child(s)) return true;
  set_error(s, kProgramMissing, "mbrola não pôde ser iniciado: "_cp + s.program);
  return false;
}

// Waits (bounded) until the child can take input or has output to give.
// Returns false when the child is gone or hung.
bool wait_on_child(State& s, bool want_write) {
  pollfd fds[3];
  int n = 0;
  if (want_write && s.child.in >= 0) fds[n++] = {s.child.in, POLLOUT, 0};
  if (s.child.out >= 0) fds[n++] = {s.child.out, POLLIN, 0};
  if (s.child.err >= 0) fds[n++] = {s.child.err, POLLIN, 0};
  if (n == 0) return false;
  int r;
  do r = ::poll(fds, static_cast<nfds_t>(n), s.timeout_ms);
  while (r < 0 && errno == EINTR);
  if (r == 0) {
    set_error(s, kChildHung, "mbrola não respondeu"_cp);
    reap(s, true);
    return false;
  }
  return r > 0;
}

}  // namespace

int init_MBR(State& s, const char* database_path) {
  close_MBR(s);
  s.database = database_path ? database_path : "";
  s.last_error = kOk;
  s.last_error_text.clear();
  if (s.database.empty() || ::access(s.database.c_str(), R_OK) != 0) {
    set_error(s, kDatabaseMissing, "voz do mbrola não encontrada: "_cp + s.database);
    return -1;
  }
  // Speak a moment of silence to prove that the program and the voice work.
  s.initialised = true;
  write_MBR(s, "_ 20");
  flush_MBR(s);
  int16_t scratch[4096];
  while (read_MBR(s, scratch, 4096) > 0) {
  }
  const int error = lastError_MBR(s);
  if (error != kOk) {
    s.initialised = false;
    reap(s, true);
    return -1;
  }
  spawn_child(s);  // ready for the first text
  return 0;
}

int init_rename_MBR(State& s, const char* database_path, const char*, const char*) {
  // Renaming phones is a feature of the library form only; the program
  // reads the voice's own names.
  return init_MBR(s, database_path);
}

int write_MBR(State& s, const char* lines) {
  if (!s.initialised) {
    set_error(s, kNotInitialised, "mbrola não foi iniciado"_cp);
    return -1;
  }
  if (!ensure_child(s)) return -1;
  s.child.used = true;
  std::string data(lines ? lines : "");
  if (data.empty() || data.back() != '\n') data += '\n';
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::send(s.child.in, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      // The child is busy writing audio: take it so it can read on.
      drain_output(s);
      drain_messages(s);
      if (!wait_on_child(s, true)) return -1;
      continue;
    }
    drain_messages(s);
    set_error(s, kChildFailed, "mbrola parou de ler");
    reap(s, false);
    return -1;
  }
  drain_output(s);
  drain_messages(s);
  return static_cast<int>(done);
}

int flush_MBR(State& s) {
  if (!s.initialised) return -1;
  if (s.child.pid <= 0 || s.child.flushed) return 0;
  ::shutdown(s.child.in, SHUT_WR);
  close_fd(s.child.in);
  s.child.flushed = true;
  return 0;
}

int read_MBR(State& s, int16_t* buffer, int wanted) {
  if (wanted <= 0) return 0;
  if (s.child.pid > 0) {
    drain_output(s);
    drain_messages(s);
    // After the flush, read to the end of the utterance.
    while (s.child.flushed && s.child.out >= 0 && s.pending.size() < 2) {
      if (!wait_on_child(s, false)) break;
      drain_output(s);
      drain_messages(s);
    }
    if (s.child.flushed && s.child.out < 0) {
      while (s.child.err >= 0 && wait_on_child(s, false)) drain_messages(s);
      reap(s, false);
      spawn_child(s);  // loads the voice while nothing waits for it
    }
  }
  const size_t samples = std::min(s.pending.size() / 2, static_cast<size_t>(wanted));
  if (samples == 0) return 0;
  std::memcpy(buffer, s.pending.data(), samples * 2);  // the program writes little-endian, as we run
  s.pending.erase(s.pending.begin(), s.pending.begin() + static_cast<long>(samples * 2));
  return static_cast<int>(samples);
}

int readtype_MBR(State& s, void* buffer, int wanted, int type) {
  if (type != 0) return -1;
  return read_MBR(s, static_cast<int16_t*>(buffer), wanted);
}

void close_MBR(State& s) {
  if (s.child.pid > 0) reap(s, true);
  s.pending.clear();
  s.initialised = false;
}

int reset_MBR(State& s) {
  s.pending.clear();
  s.messages.clear();
  s.last_error = kOk;
  s.last_error_text.clear();
  if (!s.initialised) return -1;
  // A fresh child that was never written to has nothing to drop.
  if (s.child.pid > 0 && (s.child.used || s.child.flushed)) reap(s, true);
  if (s.child.pid <= 0) spawn_child(s);
  return 0;
}

int lastError_MBR(State& s) {
  if (s.child.pid > 0) drain_messages(s);
  return s.last_error;
}

void lastErrorStr_MBR(State& s, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", s.last_error_text.c_str());
}

void setNoError_MBR(State& s, int no_error) { s.no_error = no_error != 0; }
int getNoError_MBR(const State& s) { return s.no_error ? 1 : 0; }
// The program always writes at the voice's own rate.
void setFreq_MBR(State&, int) {}
int getFreq_MBR(const State& s) { return s.frequency; }
void setVolumeRatio_MBR(State& s, float ratio) { s.volume_ratio = std::clamp(ratio, 0.0f, 8.0f); }
float getVolumeRatio_MBR(const State& s) { return s.volume_ratio; }

void getVersion_MBR(const State&, char* buffer, int size) {
  if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "mbrola (programa externo)");
}

int getDatabaseInfo_MBR(const State& s, char* buffer, int size, int index) {
  if (index != 0 || buffer == nullptr || size <= 0) return 0;
  return std::snprintf(buffer, static_cast<size_t>(size), "%s", s.database.c_str());
}

int setParser_MBR(State&, void* parser) { return parser == nullptr ? 0 : -1; }

Phone init_Phone(const char* name, float length_ms) { return Phone{name ? name : "_", length_ms, {}}; }
void reset_Phone(Phone& phone) { phone.targets.clear(); }
void close_Phone(Phone& phone) { phone = Phone{}; }
void appendf0_Phone(Phone& phone, float position, float hz) { phone.targets.emplace_back(position, hz); }

std::string phone_line(const Phone& phone) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %d", phone.name.c_str(), static_cast<int>(phone.length_ms));
  std::string line = buf;
  for (auto [position, hz] : phone.targets) {
    std::snprintf(buf, sizeof buf, " %d %d", static_cast<int>(position), static_cast<int>(hz));
    line += buf;
  }
  return line;
}

}  // namespace cantoria::mbrola
