// dfnprobe VOICE OUTPUT: writes the diphone list of an MBROLA voice, one
// "a-b" line per phone pair the voice holds, by asking the mbrola program to
// synthesise every pair and noting the ones it reports as unknown.
//
// Without the program or the voice it writes a list with a comment only, so
// a build on a machine without them still completes (the synthesiser will
// not start there anyway).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The phone names of the br4 voice.
const std::vector<std::string> kPhones = {"_",  "a", "an", "@", "b", "d",  "e",  "ee", "en", "f",
                                          "g",  "h", "i",  "in", "j", "k",  "l",  "lh", "m",  "m2",
                                          "n",  "nh", "o", "on", "oo", "p", "r",  "r2", "rr", "s",
                                          "s2", "t", "u", "un", "v", "w",  "x",  "y",  "z"};

// Runs mbrola -e on the input and returns what it wrote to its error stream.
bool run_mbrola(const std::string& voice, const std::string& input, std::string& messages, int& status) {
  char in_name[] = "/tmp/dfnprobe-in-XXXXXX";
  const int in_fd = mkstemp(in_name);
  if (in_fd < 0) return false;
  if (write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    close(in_fd);
    unlink(in_name);
    return false;
  }
  close(in_fd);
  int err[2];
  if (pipe(err) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::vector<std::string> args = {"mbrola", "-e", voice, in_name, "-.raw"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, "mbrola", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(err[1]);
  if (rc != 0) {
    close(err[0]);
    unlink(in_name);
    return false;
  }
  char buf[4096];
  ssize_t n;
  while ((n = read(err[0], buf, sizeof buf)) > 0) messages.append(buf, static_cast<size_t>(n));
  close(err[0]);
  waitpid(pid, &status, 0);
  unlink(in_name);
  return true;
}

// Pairs named in "Warning: a-b unknown" lines.
void collect_unknown(const std::string& messages, std::set<std::string>& unknown) {
  size_t at = 0;
  while ((at = messages.find("Warning: ", at)) != std::string::npos) {
    at += 9;
    const size_t end = messages.find(' ', at);
    if (end == std::string::npos) break;
    unknown.insert(messages.substr(at, end - at));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "uso: dfnprobe VOZ SAIDA\n";
    return 2;
  }
  const std::string voice = argv[1];
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  if (!out) {
    std::cerr << "dfnprobe: não foi possível criar " << argv[2] << "\n";  // utf8-literal
    return 1;
  }
  out << "; Diphones of the MBROLA voice " << voice << ", probed pair by pair.\n";
  if (access(voice.c_str(), R_OK) != 0) {
    std::cerr << "dfnprobe: voz não encontrada: " << voice << " (lista vazia)\n";  // utf8-literal
    return 0;
  }
  std::set<std::string> unknown;
  for (const std::string& first : kPhones) {
    // One program run per first phone, a flush after every pair, a pitch
    // target on every phone: the form the program handles best.
    std::string input;
    for (const std::string& second : kPhones)
      input += first + " 60 50 200\n" + second + " 60 50 200\n#\n";
    std::string messages;
    int status = 0;
    if (!run_mbrola(voice, input, messages, status)) {
      std::cerr << "dfnprobe: o programa mbrola não pôde ser executado (lista vazia)\n";  // utf8-literal
      return 0;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::cerr << "dfnprobe: mbrola falhou ao testar " << first << "\n";
      return 1;
    }
    collect_unknown(messages, unknown);
  }
  int count = 0;
  for (const std::string& first : kPhones)
    for (const std::string& second : kPhones) {
      const std::string pair = first + "-" + second;
      if (unknown.count(pair)) continue;
      out << pair << "\n";
      ++count;
    }
  std::cerr << "dfnprobe: " << count << " difones\n";
  return out ? 0 : 1;
}
