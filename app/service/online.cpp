/*
 * Runs an external program in a child process with a fixed argument list and reads its standard
 * output, to list online search results and to get a playable stream address. run_capturing is the
 * only path to the child: it spawns without a shell, reads the pipe until end of file or a
 * 30-second deadline, and returns empty on a failed start, a timeout, a signal or a non-zero exit.
 * OnlineSource's methods build the arguments from program_ and parse that output. search and
 * stream_address report failure as an empty result, and available reports it as false.
 */
#include "online.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace vidaria::pages {
namespace {

constexpr int kTimeoutMs = 30000;

// Runs the program with these arguments (no shell), gives its standard
// output; empty when it cannot start, fails or takes too long.
std::string run_capturing(const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end at once, whether or not the spawn worked; if it kept a writer
  // open, read would never see end of file.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    return {};
  }
  std::string out;
  // One deadline covers the whole read, so a child that keeps trickling output is still cut off
  // after kTimeoutMs in total.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  bool timed_out = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    if (left <= 0) {
      timed_out = true;
      break;
    }
    pollfd p{pipe_fds[0], POLLIN, 0};
    // A poll timeout or error goes round again; once the deadline has passed, the loop ends as a
    // timeout.
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    const ssize_t n = read(pipe_fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(pipe_fds[0]);
  // Only a timed-out child is killed, but every child is reaped here, and waitpid also gives the
  // exit status checked next.
  if (timed_out) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (timed_out || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  return out;
}

}  // namespace

bool valid_online_id(std::string_view id) {
  if (id.size() != 11) return false;
  for (char c : id)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'))
      return false;
  return true;
}

std::string online_watch_address(std::string_view id) {
  return "https://www.youtube.com/watch?v=" + std::string(id);
}

bool OnlineSource::available() const {
  return !run_capturing({program_, "--version"}).empty();
}

std::vector<OnlineVideo> OnlineSource::search(std::string_view query, int max_results) const {
  std::vector<OnlineVideo> videos;
  // An empty or all-blank query returns no videos without starting the program.
  if (query.find_first_not_of(' ') == std::string_view::npos) return videos;
  // The query goes after a prefix, so it can never be taken for an option.
  const std::string out =
      run_capturing({program_, "--flat-playlist", "--no-warnings", "--print", "%(id)s\t%(title)s", "--",
                     "ytsearch" + std::to_string(max_results) + ":" + std::string(query)});
  size_t start = 0;
  while (start < out.size()) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(start, end - start);
    start = end + 1;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    OnlineVideo v{line.substr(0, tab), line.substr(tab + 1)};
    // Lines whose id fails valid_online_id or whose title is empty are skipped. Only the first tab
    // splits a line, so a title that contains a tab stays whole.
    if (valid_online_id(v.id) && !v.title.empty()) videos.push_back(std::move(v));
  }
  return videos;
}

std::string OnlineSource::stream_address(std::string_view id) const {
  if (!valid_online_id(id)) return {};
  const std::string out = run_capturing(
      {program_, "--no-warnings", "-f", "best[ext=mp4]/best", "-g", "--", online_watch_address(id)});
  const std::string first = out.substr(0, out.find('\n'));
  return first.starts_with("http://") || first.starts_with("https://") ? first : std::string();
}

}  // namespace vidaria::pages
