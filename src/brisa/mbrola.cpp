#include "brisa/mbrola.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/filesystem.h"
#include "platform/shared_library.h"
#include "text/literal.h"

// MBROLA's Windows library exports its functions in the system's calling
// convention, which on 32-bit x86 is not the C one.
#if defined(_WIN32) && defined(__i386__)
#define MBROLA_CALL __attribute__((stdcall))
#else
#define MBROLA_CALL
#endif

namespace cantoria::mbrola {

// The library's functions the synthesiser calls. All of the library's
// published functions must be present, as a sign that it is the library
// we expect; only these are called.
struct Library {
  std::unique_ptr<platform::SharedLibrary> module;
  int(MBROLA_CALL* init)(char*) = nullptr;
  int(MBROLA_CALL* write)(char*) = nullptr;
  int(MBROLA_CALL* flush)() = nullptr;
  int(MBROLA_CALL* read)(short*, int) = nullptr;
  void(MBROLA_CALL* close)() = nullptr;
  int(MBROLA_CALL* reset)() = nullptr;
  int(MBROLA_CALL* last_error)() = nullptr;
  int(MBROLA_CALL* last_error_text)(char*, int) = nullptr;
  void(MBROLA_CALL* set_no_error)(int) = nullptr;
};

namespace {

constexpr const char* kLibraryFunctions[] = {
    "init_MBR",           "init_rename_MBR", "write_MBR",           "flush_MBR",     "read_MBR",
    "readtype_MBR",       "close_MBR",       "reset_MBR",           "lastError_MBR", "lastErrorStr_MBR",
    "setNoError_MBR",     "getNoError_MBR",  "setFreq_MBR",         "getFreq_MBR",   "setVolumeRatio_MBR",
    "getVolumeRatio_MBR", "getVersion_MBR",  "getDatabaseInfo_MBR", "setParser_MBR", "init_Phone",
    "reset_Phone",        "close_Phone",     "appendf0_Phone",
};

template <typename Function>
void bind(Library& l, Function& f, const char* name) {
  f = reinterpret_cast<Function>(l.module->symbol(name));
}

// MBROLA's library when installed and complete; null otherwise (the
// program is used then).
std::shared_ptr<Library> load_library() {
#if defined(_WIN32)
  std::string error;
  auto module = platform::load_shared_library("mbrola.dll", error);
  if (!module) return nullptr;
  for (const char* name : kLibraryFunctions)
    if (module->symbol(name) == nullptr) return nullptr;
  auto l = std::make_shared<Library>();
  l->module = std::move(module);
  bind(*l, l->init, "init_MBR");
  bind(*l, l->write, "write_MBR");
  bind(*l, l->flush, "flush_MBR");
  bind(*l, l->read, "read_MBR");
  bind(*l, l->close, "close_MBR");
  bind(*l, l->reset, "reset_MBR");
  bind(*l, l->last_error, "lastError_MBR");
  bind(*l, l->last_error_text, "lastErrorStr_MBR");
  bind(*l, l->set_no_error, "setNoError_MBR");
  return l;
#else
  (void)kLibraryFunctions;
  return nullptr;
#endif
}

using platform::IoResult;
using platform::StdStream;

constexpr size_t kMessagesKept = 2048;

void set_error(State& s, int code, const std::string& text) {
  if (s.last_error != kOk) return;  // keep the first cause
  s.last_error = code;
  s.last_error_text = text;
}

// Reads whatever the child wrote to its error stream; a fatal message is an
// error even before the child has exited.
void drain_messages(State& s) {
  char buf[512];
  platform::ChildProcess& p = s.child.process;
  while (p.is_open(StdStream::errors)) {
    const IoResult r = p.read(StdStream::errors, buf, sizeof buf);
    if (r.status == IoResult::done) {
      if (s.messages.size() < kMessagesKept) s.messages.append(buf, r.bytes);
      continue;
    }
    if (r.status == IoResult::ended) p.close(StdStream::errors);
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
  platform::ChildProcess& p = s.child.process;
  while (p.is_open(StdStream::output)) {
    const IoResult r = p.read(StdStream::output, buf, sizeof buf);
    if (r.status == IoResult::done) {
      s.pending.insert(s.pending.end(), buf, buf + r.bytes);
      continue;
    }
    if (r.status == IoResult::ended) {
      p.close(StdStream::output);
      return false;
    }
    return r.status == IoResult::would_block;
  }
  return false;
}

// Collects the child's exit status; its output and messages are dropped.
void reap(State& s, bool kill_it) {
  platform::ChildProcess& p = s.child.process;
  p.close(StdStream::input);
  if (p.running()) {
    if (kill_it) p.kill();
    const platform::ExitStatus status = p.reap();
    if (!kill_it) {
      if (status.kind == platform::ExitStatus::signalled) {
        set_error(s, kChildFailed, "mbrola terminou pelo sinal " + std::to_string(status.code));
      } else if (status.kind == platform::ExitStatus::exited && status.code != 0) {
        drain_messages(s);
        set_error(s, kChildFailed, "mbrola terminou com o código "_cp + std::to_string(status.code));
      }
    }
  }
  s.child = Child{};
}

bool spawn_child(State& s) {
  char volume[32];
  std::snprintf(volume, sizeof volume, "%g", static_cast<double>(s.volume_ratio));
  platform::SpawnRequest request;
  request.argv = {s.program};
  // Without -e a missing diphone stops the program; the synthesiser bridges
  // gaps itself, so a rare one left over is better as silence than as a lost text.
  request.argv.push_back("-e");
  if (s.volume_ratio != 1.0f) request.argv.insert(request.argv.end(), {"-v", volume});
  request.argv.insert(request.argv.end(), {s.database, "-", "-.raw"});
  request.input = request.output = request.errors = platform::ChildStream::pipe;
  platform::ChildProcess process;
  if (!platform::spawn_process(request, process)) return false;
  s.child = Child{std::move(process), false, false};
  s.messages.clear();
  return true;
}

bool ensure_child(State& s) {
  if (s.child.process.running() && !s.child.flushed) return true;
  if (s.child.process.running()) reap(s, true);
  if (spawn_child(s)) return true;
  set_error(s, kProgramMissing, "mbrola não pôde ser iniciado: "_cp + s.program);
  return false;
}

// Waits (bounded) until the child can take input or has output to give.
// Returns false when the child is gone or hung.
bool wait_on_child(State& s, bool want_write) {
  switch (s.child.process.wait(want_write, s.timeout_ms)) {
    case platform::WaitResult::ready:
      return true;
    case platform::WaitResult::timed_out:
      set_error(s, kChildHung, "mbrola não respondeu"_cp);
      reap(s, true);
      return false;
    default:
      return false;
  }
}

}  // namespace

int init_MBR(State& s, const char* database_path) {
  close_MBR(s);
  s.library.reset();
  s.database = database_path ? database_path : "";
  s.last_error = kOk;
  s.last_error_text.clear();
  if (s.database.empty() || !platform::can_read(s.database)) {
    set_error(s, kDatabaseMissing, "voz do mbrola não encontrada: "_cp + s.database);
    return -1;
  }
  if (auto library = load_library()) {
    std::string path = s.database;
    if (library->init(path.data()) < 0) {
      char text[256] = {};
      library->last_error_text(text, sizeof text);
      set_error(s, kDatabaseMissing, text[0] ? std::string(text) : "mbrola recusou a voz: " + s.database);
      return -1;  // the library is unloaded with the last reference
    }
    s.library = std::move(library);
    s.initialised = true;
    return 0;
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
  // Ready for the first text (reading to the end may have started one).
  if (!s.child.process.running()) spawn_child(s);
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
  if (s.library) {
    std::string line(lines ? lines : "");
    if (line.empty() || line.back() != '\n') line += "\r\n";
    return s.library->write(line.data());
  }
  if (!ensure_child(s)) return -1;
  s.child.used = true;
  std::string data(lines ? lines : "");
  if (data.empty() || data.back() != '\n') data += '\n';
  size_t done = 0;
  while (done < data.size()) {
    const IoResult r = s.child.process.write(data.data() + done, data.size() - done);
    if (r.status == IoResult::done) {
      done += r.bytes;
      continue;
    }
    if (r.status == IoResult::would_block) {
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
  if (s.library) return s.library->flush();
  if (!s.child.process.running() || s.child.flushed) return 0;
  s.child.process.close(StdStream::input);
  s.child.flushed = true;
  return 0;
}

int read_MBR(State& s, int16_t* buffer, int wanted) {
  if (wanted <= 0) return 0;
  if (s.library) return s.initialised ? s.library->read(buffer, wanted) : 0;
  platform::ChildProcess& p = s.child.process;
  if (p.running()) {
    drain_output(s);
    drain_messages(s);
    // After the flush, read to the end of the utterance.
    while (s.child.flushed && p.is_open(StdStream::output) && s.pending.size() < 2) {
      if (!wait_on_child(s, false)) break;
      drain_output(s);
      drain_messages(s);
    }
    if (s.child.flushed && !p.is_open(StdStream::output)) {
      while (p.is_open(StdStream::errors) && wait_on_child(s, false)) drain_messages(s);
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
  if (s.library && s.initialised) s.library->close();
  if (s.child.process.running()) reap(s, true);
  s.pending.clear();
  s.initialised = false;
}

int reset_MBR(State& s) {
  s.pending.clear();
  s.messages.clear();
  s.last_error = kOk;
  s.last_error_text.clear();
  if (!s.initialised) return -1;
  if (s.library) return s.library->reset();
  // A fresh child that was never written to has nothing to drop.
  if (s.child.process.running() && (s.child.used || s.child.flushed)) reap(s, true);
  if (!s.child.process.running()) spawn_child(s);
  return 0;
}

int lastError_MBR(State& s) {
  if (s.library && s.initialised && s.last_error == kOk) return s.library->last_error();
  if (s.child.process.running()) drain_messages(s);
  return s.last_error;
}

void lastErrorStr_MBR(State& s, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return;
  std::snprintf(buffer, static_cast<size_t>(size), "%s", s.last_error_text.c_str());
}

void setNoError_MBR(State& s, int no_error) {
  s.no_error = no_error != 0;
  if (s.library && s.initialised) s.library->set_no_error(no_error);
}
int getNoError_MBR(const State& s) {
  return s.no_error ? 1 : 0;
}
// The program always writes at the voice's own rate.
void setFreq_MBR(State&, int) {}
int getFreq_MBR(const State& s) {
  return s.frequency;
}
void setVolumeRatio_MBR(State& s, float ratio) {
  s.volume_ratio = std::clamp(ratio, 0.0f, 8.0f);
}
float getVolumeRatio_MBR(const State& s) {
  return s.volume_ratio;
}

void getVersion_MBR(const State&, char* buffer, int size) {
  if (buffer && size > 0) std::snprintf(buffer, static_cast<size_t>(size), "mbrola (programa externo)");
}

int getDatabaseInfo_MBR(const State& s, char* buffer, int size, int index) {
  if (index != 0 || buffer == nullptr || size <= 0) return 0;
  return std::snprintf(buffer, static_cast<size_t>(size), "%s", s.database.c_str());
}

int setParser_MBR(State&, void* parser) {
  return parser == nullptr ? 0 : -1;
}

Phone init_Phone(const char* name, float length_ms) {
  return Phone{name ? name : "_", length_ms, {}};
}
void reset_Phone(Phone& phone) {
  phone.targets.clear();
}
void close_Phone(Phone& phone) {
  phone = Phone{};
}
void appendf0_Phone(Phone& phone, float position, float hz) {
  phone.targets.emplace_back(position, hz);
}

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
