// dfnprobe VOICE OUTPUT: writes the diphone list of an MBROLA voice, one
// "a-b" line per phone pair the voice holds, by asking the mbrola program to
// synthesise every pair and noting the ones it reports as unknown. The
// pairs are written in the rules' phone names (br4's set); a Brazilian
// voice that names some phones otherwise (br1 to br3) is asked in its own
// names.
//
// Without the program or the voice it writes a list with a comment only, so
// a build on a machine without them still completes (the synthesiser will
// not start there anyway).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "brisa/voices.h"
#include "platform/filesystem.h"
#include "platform/programs.h"

namespace {

using cantoria::platform::ChildProcess;
using cantoria::platform::IoResult;
using cantoria::platform::StdStream;

// The phone names of the rules (the br4 voice's set).
const std::vector<std::string> kPhones = {"_",  "a", "an", "@", "b", "d",  "e",  "ee", "en", "f",
                                          "g",  "h", "i",  "in", "j", "k",  "l",  "lh", "m",  "m2",
                                          "n",  "nh", "o", "on", "oo", "p", "r",  "r2", "rr", "s",
                                          "s2", "t", "u", "un", "v", "w",  "x",  "y",  "z"};

// Runs mbrola -e on the input and collects what it wrote to its error
// stream. The input is fed while the messages are read, so neither side can
// stall the other on a full pipe.
bool run_mbrola(const std::string& voice, const std::string& input, std::string& messages, bool& succeeded) {
  namespace platform = cantoria::platform;
  platform::SpawnRequest request;
  request.argv = {"mbrola", "-e", voice, "-", "-.raw"};
  request.input = platform::ChildStream::pipe;
  request.output = platform::ChildStream::discard;
  request.errors = platform::ChildStream::pipe;
  ChildProcess child;
  if (!platform::spawn_process(request, child)) return false;
  size_t sent = 0;
  char buf[4096];
  while (child.is_open(StdStream::errors)) {
    if (child.is_open(StdStream::input) && sent == input.size()) child.close(StdStream::input);
    const platform::WaitResult waited = child.wait(child.is_open(StdStream::input), -1);
    if (waited != platform::WaitResult::ready) break;
    if (child.is_open(StdStream::input)) {
      const IoResult r = child.write(input.data() + sent, input.size() - sent);
      if (r.status == IoResult::done)
        sent += r.bytes;
      else if (r.status != IoResult::would_block)
        child.close(StdStream::input);
    }
    for (;;) {
      const IoResult r = child.read(StdStream::errors, buf, sizeof buf);
      if (r.status == IoResult::done) {
        messages.append(buf, r.bytes);
        continue;
      }
      if (r.status != IoResult::would_block) child.close(StdStream::errors);
      break;
    }
  }
  const platform::ExitStatus status = child.reap();
  succeeded = status.kind == platform::ExitStatus::exited && status.code == 0;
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
  if (!cantoria::platform::can_read(voice)) {
    std::cerr << "dfnprobe: voz não encontrada: " << voice << " (lista vazia)\n";  // utf8-literal
    return 0;
  }
  const cantoria::BrazilianVoice* brazilian = cantoria::find_brazilian_voice(voice);
  auto theirs = [brazilian](const std::string& phone) {
    return std::string(cantoria::voice_phone(brazilian, phone));
  };
  std::set<std::string> unknown;  // in the voice's names
  for (const std::string& first : kPhones) {
    // One program run per first phone, a flush after every pair, a pitch
    // target on every phone: the form the program handles best.
    std::string input;
    for (const std::string& second : kPhones)
      input += theirs(first) + " 60 50 200\n" + theirs(second) + " 60 50 200\n#\n";
    std::string messages;
    bool succeeded = false;
    if (!run_mbrola(voice, input, messages, succeeded)) {
      std::cerr << "dfnprobe: o programa mbrola não pôde ser executado (lista vazia)\n";  // utf8-literal
      return 0;
    }
    if (!succeeded) {
      std::cerr << "dfnprobe: mbrola falhou ao testar " << first << "\n";
      return 1;
    }
    collect_unknown(messages, unknown);
  }
  int count = 0;
  for (const std::string& first : kPhones)
    for (const std::string& second : kPhones) {
      if (unknown.count(theirs(first) + "-" + theirs(second))) continue;
      out << first + "-" + second << "\n";
      ++count;
    }
  std::cerr << "dfnprobe: " << count << " difones\n";
  return out ? 0 : 1;
}
