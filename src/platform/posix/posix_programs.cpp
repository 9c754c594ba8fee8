/*
 * Starts programs with posix_spawn and talks to them through non-blocking pipes and a socket pair;
 * it also lists running programs from /proc and opens targets with xdg-open. spawn_process fills a
 * ChildProcess whose Handle holds the pid and our ends of the three streams. write, read, wait and
 * close work on those ends, while reap and try_reap collect the exit status and set the pid to -1.
 * A ChildProcess that is destroyed or overwritten while its child still runs kills and reaps it
 * first. release closes the ends and frees the handle once no pid is held; detach forgets the pid
 * without waiting for the child.
 */
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/programs.h"

extern char** environ;

namespace cantoria::platform {

struct ChildProcess::Handle {
  pid_t pid = -1;
  // The index is the child's descriptor number and the StdStream value: 0 input, 1 output, 2
  // errors.
  int fds[3] = {-1, -1, -1};  // our ends of its input, output and errors
  // Set when the input is a socket pair. Writes then go through send with MSG_NOSIGNAL, and close
  // shuts down the write side.
  bool input_is_socket = false;

  void close_fd(int i) {
    if (fds[i] >= 0) ::close(fds[i]);
    fds[i] = -1;
  }
};

namespace {

bool would_block(int error) {
  // EINTR is grouped with these, so the caller simply tries again later, as it would for a full
  // pipe.
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// One end for the child, one for us. The input is a socket pair rather than
// a pipe: a socket can be written with MSG_NOSIGNAL, so a child that died
// never raises SIGPIPE here.
struct Channel {
  int ours = -1, theirs = -1;
  bool socket = false;
};

bool open_channel(ChildStream kind, int child_fd, Channel& c) {
  // A stream that is not piped needs no channel. Its ends stay -1, which spawn_process reads as
  // nothing of ours to keep.
  if (kind != ChildStream::pipe) return true;
  int pair[2];
  if (child_fd == 0) {
    // Both ends close on exec. The child gets its end only through the spawn's dup2, and the
    // duplicated descriptor does not carry close-on-exec.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
    c = Channel{pair[0], pair[1], true};
    return true;
  }
  // pair[0] is the read end and is ours; the child writes its output or errors into pair[1].
  if (::pipe2(pair, O_CLOEXEC) != 0) return false;
  c = Channel{pair[0], pair[1], false};
  return true;
}

void close_channel(Channel& c) {
  if (c.ours >= 0) ::close(c.ours);
  if (c.theirs >= 0) ::close(c.theirs);
  c = Channel{};
}

}  // namespace

ChildProcess::ChildProcess() = default;
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

// A running child held here is killed and reaped before the other handle is taken over, so the
// child is not left behind unreaped.
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (running()) {
      kill();
      reap();
    }
    release();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

ChildProcess::~ChildProcess() {
  if (running()) {
    kill();
    reap();
  }
  release();
}

bool ChildProcess::running() const {
  return handle_ && handle_->pid > 0;
}

bool ChildProcess::is_open(StdStream stream) const {
  return handle_ && handle_->fds[static_cast<int>(stream)] >= 0;
}

IoResult ChildProcess::write(const void* data, size_t size) {
  if (!is_open(StdStream::input)) return {IoResult::broken, 0};
  const int fd = handle_->fds[0];
  const ssize_t n = handle_->input_is_socket ? ::send(fd, data, size, MSG_NOSIGNAL) : ::write(fd, data, size);
  if (n > 0) return {IoResult::done, static_cast<size_t>(n)};
  if (n < 0 && would_block(errno)) return {IoResult::would_block, 0};
  // A write that moves 0 bytes, or fails with EPIPE or ECONNRESET, means the child's end is gone
  // and is reported as broken. Any other error is reported as failed.
  return {n < 0 && errno != EPIPE && errno != ECONNRESET ? IoResult::failed : IoResult::broken, 0};
}

IoResult ChildProcess::read(StdStream stream, void* buffer, size_t size) {
  if (!is_open(stream)) return {IoResult::broken, 0};
  const ssize_t n = ::read(handle_->fds[static_cast<int>(stream)], buffer, size);
  if (n > 0) return {IoResult::done, static_cast<size_t>(n)};
  // Zero bytes means the child closed its end: the stream has ended, which is not an error.
  if (n == 0) return {IoResult::ended, 0};
  return {would_block(errno) ? IoResult::would_block : IoResult::failed, 0};
}

void ChildProcess::close(StdStream stream) {
  if (!is_open(stream)) return;
  const int i = static_cast<int>(stream);
  // Ends the child's input even should another copy of our end exist.
  if (stream == StdStream::input && handle_->input_is_socket) ::shutdown(handle_->fds[i], SHUT_WR);
  handle_->close_fd(i);
}

WaitResult ChildProcess::wait(bool want_write, int timeout_ms) {
  if (!handle_) return WaitResult::nothing_to_wait_for;
  pollfd fds[3];
  nfds_t n = 0;
  // The input is watched for room only when want_write is set; output and errors are always
  // watched for data. With no ends open, nothing is polled.
  if (want_write && handle_->fds[0] >= 0) fds[n++] = {handle_->fds[0], POLLOUT, 0};
  for (int i : {1, 2})
    if (handle_->fds[i] >= 0) fds[n++] = {handle_->fds[i], POLLIN, 0};
  if (n == 0) return WaitResult::nothing_to_wait_for;
  int r;
  do r = ::poll(fds, n, timeout_ms);
  while (r < 0 && errno == EINTR);
  // A negative timeout_ms makes poll wait with no limit.
  if (r == 0) return WaitResult::timed_out;
  // ready only says that some watched end changed, and a hang-up counts as a change. The caller
  // learns which end by reading or writing.
  return r > 0 ? WaitResult::ready : WaitResult::failed;
}

void ChildProcess::terminate() {
  if (running()) ::kill(handle_->pid, SIGTERM);
}

void ChildProcess::kill() {
  if (running()) ::kill(handle_->pid, SIGKILL);
}

ExitStatus ChildProcess::reap() {
  ExitStatus result;
  if (!running()) return result;
  // Input is closed first so that a child reading until end of input can finish. Otherwise the
  // blocking waitpid could wait for ever.
  close(StdStream::input);
  int status = 0;
  pid_t r;
  do r = ::waitpid(handle_->pid, &status, 0);
  while (r < 0 && errno == EINTR);
  handle_->pid = -1;
  // When waitpid fails, the pid is still cleared and the default ExitStatus is returned.
  if (r <= 0) return result;
  if (WIFEXITED(status)) {
    result.kind = ExitStatus::exited;
    // Example: exit(3) gives exited with code 3; death by SIGKILL gives signalled with 9.
    result.code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.kind = ExitStatus::signalled;
    result.code = WTERMSIG(status);
  }
  return result;
}

void ChildProcess::release() {
  if (!handle_) return;
  for (int i = 0; i < 3; ++i) handle_->close_fd(i);
  // The handle is kept while a pid remains, so the child can still be reaped later. The ends are
  // closed either way.
  if (handle_->pid <= 0) handle_.reset();
}

bool ChildProcess::try_reap(ExitStatus* status) {
  if (!running()) return true;
  int raw = 0;
  pid_t r;
  do r = ::waitpid(handle_->pid, &raw, WNOHANG);
  while (r < 0 && errno == EINTR);
  // With WNOHANG, 0 means the child is still running, and nothing changes. An error also ends the
  // wait, with a default status.
  if (r == 0) return false;
  handle_->pid = -1;
  if (status) {
    *status = ExitStatus{};
    if (r > 0 && WIFEXITED(raw)) *status = {ExitStatus::exited, WEXITSTATUS(raw)};
    if (r > 0 && WIFSIGNALED(raw)) *status = {ExitStatus::signalled, WTERMSIG(raw)};
  }
  return true;
}

void ChildProcess::detach() {
  if (!handle_) return;
  // Clearing the pid makes running() false, so neither the destructor nor assignment will kill or
  // wait for this child.
  handle_->pid = -1;
  release();
}

long ChildProcess::id() const {
  // Returns 0 once the child has been reaped or detached, or when none was started.
  return running() ? static_cast<long>(handle_->pid) : 0;
}

bool spawn_process(const SpawnRequest& request, ChildProcess& child) {
  // Any child this object held before is killed and reaped by the move assignment.
  child = ChildProcess{};
  if (request.argv.empty() || request.argv.front().empty()) return false;
  const ChildStream kinds[3] = {request.input, request.output, request.errors};
  Channel channels[3];
  for (int i = 0; i < 3; ++i) {
    // On failure every channel opened so far is closed. The channels not yet reached are still
    // empty, so closing them does nothing.
    if (!open_channel(kinds[i], i, channels[i])) {
      for (Channel& c : channels) close_channel(c);
      return false;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int i = 0; i < 3; ++i) {
    // A stream that is neither piped nor discarded gets no file action, so the child inherits this
    // process's descriptor.
    if (kinds[i] == ChildStream::pipe)
      posix_spawn_file_actions_adddup2(&actions, channels[i].theirs, i);
    else if (kinds[i] == ChildStream::discard)
      posix_spawn_file_actions_addopen(&actions, i, "/dev/null", i == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // A child must not inherit our choice to ignore broken pipes: the
  // programs we start expect to end quietly when their reader goes away.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  // posix_spawn takes non-const char*, so the arguments are copied and the list is ended with a
  // null.
  std::vector<std::string> args = request.argv;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* program = args.front().c_str();
  pid_t pid = -1;
  // A name without a slash is searched on PATH; a name with one is used as a path.
  const int rc = args.front().find('/') == std::string::npos
                     ? posix_spawnp(&pid, program, &actions, &attr, argv.data(), environ)
                     : posix_spawn(&pid, program, &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // Our copies of the child's ends must be closed whether or not the spawn worked. An open write
  // end kept here would stop reads from ever reporting end of output.
  for (Channel& c : channels) {
    if (c.theirs >= 0) ::close(c.theirs);
    c.theirs = -1;
  }
  if (rc != 0) {
    for (Channel& c : channels) close_channel(c);
    return false;
  }
  auto handle = std::make_unique<ChildProcess::Handle>();
  handle->pid = pid;
  handle->input_is_socket = channels[0].socket;
  for (int i = 0; i < 3; ++i) {
    handle->fds[i] = channels[i].ours;
    // Our ends become non-blocking, so read and write return would_block instead of stalling. The
    // child's ends stay blocking.
    if (handle->fds[i] >= 0) ::fcntl(handle->fds[i], F_SETFL, ::fcntl(handle->fds[i], F_GETFL) | O_NONBLOCK);
  }
  child.handle_ = std::move(handle);
  return true;
}

bool shell_open(const std::string& target, ChildProcess& child) {
  SpawnRequest request;
  // xdg-open chooses the program for the target; all three of its streams go to /dev/null.
  request.argv = {"xdg-open", target};
  request.input = request.output = request.errors = ChildStream::discard;
  return spawn_process(request, child);
}

// With SIGPIPE ignored, a write to a closed pipe fails with EPIPE instead of ending this program.
// spawn_process restores the default for its children.
void ignore_broken_pipe_signal() {
  ::signal(SIGPIPE, SIG_IGN);
}

namespace {

std::string last_part(const std::string& path) {
  const size_t cut = path.rfind('/');
  // Example: "a/b/c" gives "c"; a name without a slash is returned whole.
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The first argument each process was started with ("" for kernel threads,
// which are not programs, and for a process caught in the middle of
// starting another program).
std::string read_program_name(const char* pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/cmdline", pid);
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char buffer[4096];
  ssize_t n;
  do n = ::read(fd, buffer, sizeof buffer);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return {};
  // cmdline holds the arguments separated by null bytes, and strnlen keeps only the first. For
  // example, "/bin/sh\0-c\0..." gives "sh".
  return last_part(std::string(buffer, ::strnlen(buffer, static_cast<size_t>(n))));
}

bool is_pid(const char* name) {
  // Process folders are named with digits and no leading 0. Allowing at most 19 digits keeps the
  // number within uint64_t for strtoull.
  if (*name < '1' || *name > '9') return false;
  for (const char* c = name; *c; ++c)
    if (*c < '0' || *c > '9') return false;
  return std::strlen(name) <= 19;
}

}  // namespace

// Scripts poll this every half second while a download runs: reading each
// process's command line is what costs, so a process is read only in the
// first lists that see it (when it may still be starting or exec'ing into
// another program) and remembered after that.
void list_running_program_names(ProcessNameCache& cache, std::vector<std::string>& names) {
  constexpr uint32_t kReadsWhileYoung = 3;
  names.clear();
  DIR* d = ::opendir("/proc");
  if (!d) return;
  // Each listing gets a new number, and any entry not marked with it is dropped at the end.
  const uint32_t list = ++cache.lists;
  while (const dirent* e = ::readdir(d)) {
    if (!is_pid(e->d_name)) continue;
    const uint64_t pid = std::strtoull(e->d_name, nullptr, 10);
    ProcessNameCache::Entry& entry = cache.entries[pid];
    // A different inode under the same pid number is treated as another process, so its entry
    // starts over.
    if (entry.identity != e->d_ino) entry = ProcessNameCache::Entry{e->d_ino, {}, 0, 0};
    // The name is read in each of the first three listings that see a process. That catches a
    // process that becomes another program just after it starts; later listings reuse the stored
    // name.
    if (entry.reads < kReadsWhileYoung) {
      entry.name = read_program_name(e->d_name);
      ++entry.reads;
    }
    entry.seen = list;
    // Processes with no name, such as kernel threads, are left out of names but stay in the cache,
    // so they are not read again.
    if (!entry.name.empty()) names.push_back(entry.name);
  }
  ::closedir(d);
  // Processes that have left /proc drop out, so the cache holds only the ones still running.
  std::erase_if(cache.entries, [list](const auto& item) { return item.second.seen != list; });
}

std::vector<std::string> running_program_names() {
  // A fresh cache is used on every call, so every process's command line is read each time.
  ProcessNameCache cache;
  std::vector<std::string> names;
  list_running_program_names(cache, names);
  return names;
}

}  // namespace cantoria::platform
