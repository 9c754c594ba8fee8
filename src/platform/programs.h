// Other programs: started directly (an argument list, never through a
// shell), talked to through their standard streams, and always collected
// when they end so none is left behind as a zombie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace cantoria::platform {

enum class ChildStream {
  inherit,  // the child shares ours
  discard,  // reads nothing, what it writes is lost
  pipe,     // connected to us; see ChildProcess
};

struct SpawnRequest {
  // argv[0] is the program: looked up on the search path unless it holds a
  // folder separator.
  std::vector<std::string> argv;
  ChildStream input = ChildStream::inherit;
  ChildStream output = ChildStream::inherit;
  ChildStream errors = ChildStream::inherit;
};

enum class StdStream { input = 0, output = 1, errors = 2 };

struct IoResult {
  enum Status {
    done,         // `bytes` were moved (more than none)
    would_block,  // nothing ready yet
    ended,        // reading: the child closed the stream
    broken,       // writing: nobody reads any more; or the stream is not open
    failed,       // any other error
  };
  Status status = failed;
  size_t bytes = 0;
};

enum class WaitResult { ready, timed_out, nothing_to_wait_for, failed };

struct ExitStatus {
  enum Kind { exited, signalled, unknown };
  Kind kind = unknown;
  int code = 0;  // exited: the exit code; signalled: the signal number
};

// A started program. Our ends of its pipes never block: reads and writes
// report would_block instead, and wait() sleeps until one can proceed.
// Writing to a child that has gone never raises a signal; it reports broken.
// Destroying a running child kills and collects it.
class ChildProcess {
 public:
  ChildProcess();
  ~ChildProcess();
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Started and not yet collected.
  bool running() const;
  bool is_open(StdStream stream) const;

  IoResult write(const void* data, size_t size);
  IoResult read(StdStream stream, void* buffer, size_t size);
  // Closing the input tells the child that nothing more comes.
  void close(StdStream stream);

  // Waits until the input can take more (when want_write), or output or
  // errors have something to read or have ended; timeout_ms < 0 waits as
  // long as it takes.
  WaitResult wait(bool want_write, int timeout_ms);

  // Asks the child to end / ends it at once; collect it with reap().
  void terminate();
  void kill();
  // Closes its input, waits for it to end and collects it; the other
  // streams stay open to be read to their end.
  ExitStatus reap();
  // Closes whatever is still open; the child must have been collected.
  void release();
  // Collects the child when it has ended, without waiting; true when there
  // is nothing left to collect.
  bool try_reap(ExitStatus* status = nullptr);
  // Closes our ends and forgets a child that should outlive this object
  // (the system collects it once we are gone).
  void detach();
  // The system's number for the child; 0 when none runs.
  long id() const;

  struct Handle;

 private:
  friend bool spawn_process(const SpawnRequest& request, ChildProcess& child);
  friend bool shell_open(const std::string& target, ChildProcess& child);
  std::unique_ptr<Handle> handle_;
};

// Starts the program; false (and `child` left empty) when it cannot run.
bool spawn_process(const SpawnRequest& request, ChildProcess& child);

// Opens a document, folder or address with the program the desktop gives
// it (the shell's "open"). `child` is the program started for it when the
// system says (it may stay empty: a program already running took it). False
// when nothing could open it.
bool shell_open(const std::string& target, ChildProcess& child);

// Writing to a pipe nobody reads gives an error instead of ending this
// program (children still start with the default behaviour).
void ignore_broken_pipe_signal();

// Names of the programs running now, without folders ("mbrola"); the same
// name appears once per process.
std::vector<std::string> running_program_names();

// What one caller that lists the processes again and again has learnt:
// names of processes it has already read, so each list reads only the
// new ones. A process is known by its number and the identity of its
// entry in the system's list, so a number used again is a new process.
struct ProcessNameCache {
  struct Entry {
    uint64_t identity = 0;
    std::string name;
    uint32_t reads = 0;  // a young process may still change its name (exec)
    uint32_t seen = 0;   // the list it was last seen in
  };
  std::unordered_map<uint64_t, Entry> entries;
  uint32_t lists = 0;
};
// running_program_names() into `names` (cleared first).
void list_running_program_names(ProcessNameCache& cache, std::vector<std::string>& names);

}  // namespace cantoria::platform
