// Other programs on Windows: CreateProcess with anonymous pipes, the
// shell's "open" verb, and the process snapshot.
//
// Anonymous pipes cannot be waited on with the system's wait functions.
// Our ends are switched to the no-wait mode, reads ask first how much is
// there, and wait() looks at the pipes in short sleeps.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#include <tlhelp32.h>

#include <mutex>
#include <string>

#include "platform/programs.h"
#include "platform/win32/win_text.h"

namespace cantoria::platform {

using win::Handle;

struct ChildProcess::Handle {
  win::Handle process;
  DWORD pid = 0;
  win::Handle ends[3];  // our ends of its input, output and errors
  bool ended[3] = {false, false, false};
  bool input_full = false;  // the last write found no room
  bool stopped_by_us = false;
};

namespace {

constexpr DWORD kPipeBuffer = 64 * 1024;
constexpr int kWaitSliceMs = 10;

// Handles are inherited by every child started while they are inheritable:
// one start at a time, so a child gets only its own pipe ends.
std::mutex& spawn_lock() {
  static std::mutex lock;
  return lock;
}

// The rules the C run time uses to split a command line back into
// arguments: quotes around blanks, backslashes doubled only before quotes.
void append_argument(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  size_t slashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    if (c == L'"')
      line.append(slashes * 2 + 1, L'\\');
    else
      line.append(slashes, L'\\');
    slashes = 0;
    line += c;
  }
  line.append(slashes * 2, L'\\');
  line += L'"';
}

struct Ends {
  HANDLE theirs = nullptr;  // inheritable
  win::Handle ours;
};

bool open_stream(ChildStream kind, int index, Ends& e, std::vector<HANDLE>& to_close) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  switch (kind) {
    case ChildStream::inherit:
      e.theirs = GetStdHandle(index == 0   ? STD_INPUT_HANDLE
                              : index == 1 ? STD_OUTPUT_HANDLE
                                           : STD_ERROR_HANDLE);
      return true;
    case ChildStream::discard: {
      HANDLE h = CreateFileW(L"NUL", index == 0 ? GENERIC_READ : GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
      if (h == INVALID_HANDLE_VALUE) return false;
      e.theirs = h;
      to_close.push_back(h);
      return true;
    }
    case ChildStream::pipe: {
      HANDLE read_end = nullptr, write_end = nullptr;
      if (!CreatePipe(&read_end, &write_end, &inherit, kPipeBuffer)) return false;
      HANDLE ours = index == 0 ? write_end : read_end;
      e.theirs = index == 0 ? read_end : write_end;
      to_close.push_back(e.theirs);
      SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
      DWORD mode = PIPE_READMODE_BYTE | PIPE_NOWAIT;
      SetNamedPipeHandleState(ours, &mode, nullptr, nullptr);
      e.ours.reset(ours);
      return true;
    }
  }
  return false;
}

// How many bytes wait in a pipe; -1 when its writer is gone (or it failed).
long available(HANDLE pipe) {
  DWORD bytes = 0;
  if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &bytes, nullptr)) return -1;
  return static_cast<long>(bytes);
}

ExitStatus status_of(const ChildProcess::Handle& h) {
  DWORD code = 0;
  if (!GetExitCodeProcess(h.process.get(), &code)) return {};
  if (h.stopped_by_us) return {ExitStatus::signalled, 9};
  return {ExitStatus::exited, static_cast<int>(code)};
}

}  // namespace

ChildProcess::ChildProcess() = default;
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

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
  return handle_ && handle_->process.valid();
}

bool ChildProcess::is_open(StdStream stream) const {
  return handle_ && handle_->ends[static_cast<int>(stream)].valid();
}

IoResult ChildProcess::write(const void* data, size_t size) {
  if (!is_open(StdStream::input)) return {IoResult::broken, 0};
  DWORD put = 0;
  const DWORD chunk = size > kPipeBuffer ? kPipeBuffer : static_cast<DWORD>(size);
  if (!WriteFile(handle_->ends[0].get(), data, chunk, &put, nullptr)) {
    const DWORD e = GetLastError();
    if (e == ERROR_NO_DATA || e == ERROR_BROKEN_PIPE || e == ERROR_PIPE_NOT_CONNECTED)
      return {IoResult::broken, 0};
    return {IoResult::failed, 0};
  }
  handle_->input_full = put == 0;
  if (put == 0) return {IoResult::would_block, 0};
  return {IoResult::done, put};
}

IoResult ChildProcess::read(StdStream stream, void* buffer, size_t size) {
  if (!is_open(stream) || stream == StdStream::input) return {IoResult::failed, 0};
  HANDLE pipe = handle_->ends[static_cast<int>(stream)].get();
  const long ready = available(pipe);
  if (ready < 0) return {IoResult::ended, 0};
  if (ready == 0) return {IoResult::would_block, 0};
  DWORD got = 0;
  const DWORD want =
      static_cast<DWORD>(size < static_cast<size_t>(ready) ? size : static_cast<size_t>(ready));
  if (!ReadFile(pipe, buffer, want, &got, nullptr)) {
    const DWORD e = GetLastError();
    if (e == ERROR_BROKEN_PIPE) return {IoResult::ended, 0};
    return {e == ERROR_NO_DATA ? IoResult::would_block : IoResult::failed, 0};
  }
  return got > 0 ? IoResult{IoResult::done, got} : IoResult{IoResult::would_block, 0};
}

void ChildProcess::close(StdStream stream) {
  if (is_open(stream)) handle_->ends[static_cast<int>(stream)].reset();
}

WaitResult ChildProcess::wait(bool want_write, int timeout_ms) {
  if (!handle_) return WaitResult::nothing_to_wait_for;
  const bool writing = want_write && is_open(StdStream::input);
  if (!writing && !is_open(StdStream::output) && !is_open(StdStream::errors))
    return WaitResult::nothing_to_wait_for;
  const ULONGLONG start = GetTickCount64();
  for (bool first = true;; first = false) {
    // Room in a pipe cannot be asked for: after a write that found none,
    // the next look comes a slice later.
    if (writing && (!handle_->input_full || !first)) return WaitResult::ready;
    for (int i : {1, 2})
      if (is_open(static_cast<StdStream>(i)) && available(handle_->ends[i].get()) != 0)
        return WaitResult::ready;
    const ULONGLONG spent = GetTickCount64() - start;
    if (timeout_ms >= 0 && spent >= static_cast<ULONGLONG>(timeout_ms)) return WaitResult::timed_out;
    DWORD slice = kWaitSliceMs;
    if (timeout_ms >= 0 && static_cast<ULONGLONG>(timeout_ms) - spent < slice)
      slice = static_cast<DWORD>(timeout_ms - spent);
    Sleep(slice);
  }
}

// Console programs get no message to end politely; both end it at once.
void ChildProcess::terminate() {
  kill();
}

void ChildProcess::kill() {
  if (!running()) return;
  DWORD code = 0;
  if (GetExitCodeProcess(handle_->process.get(), &code) && code == STILL_ACTIVE) {
    if (TerminateProcess(handle_->process.get(), 1)) handle_->stopped_by_us = true;
  }
}

ExitStatus ChildProcess::reap() {
  if (!running()) return {};
  close(StdStream::input);
  WaitForSingleObject(handle_->process.get(), INFINITE);
  const ExitStatus result = status_of(*handle_);
  handle_->process.reset();
  handle_->pid = 0;
  return result;
}

void ChildProcess::release() {
  if (!handle_) return;
  for (auto& end : handle_->ends) end.reset();
  if (!handle_->process.valid()) handle_.reset();
}

bool ChildProcess::try_reap(ExitStatus* status) {
  if (!running()) return true;
  if (WaitForSingleObject(handle_->process.get(), 0) != WAIT_OBJECT_0) return false;
  if (status) *status = status_of(*handle_);
  handle_->process.reset();
  handle_->pid = 0;
  return true;
}

void ChildProcess::detach() {
  if (!handle_) return;
  handle_->process.reset();
  handle_->pid = 0;
  release();
}

long ChildProcess::id() const {
  return running() ? static_cast<long>(handle_->pid) : 0;
}

bool spawn_process(const SpawnRequest& request, ChildProcess& child) {
  child = ChildProcess{};
  if (request.argv.empty() || request.argv.front().empty()) return false;
  std::wstring line;
  for (size_t i = 0; i < request.argv.size(); ++i)
    append_argument(line, i == 0 ? win::wide_path(request.argv[i]) : win::widen(request.argv[i]));
  const ChildStream kinds[3] = {request.input, request.output, request.errors};
  auto handle = std::make_unique<ChildProcess::Handle>();
  PROCESS_INFORMATION info{};
  BOOL started = FALSE;
  {
    std::lock_guard<std::mutex> lock(spawn_lock());
    Ends ends[3];
    std::vector<HANDLE> to_close;
    bool ok = true;
    for (int i = 0; i < 3 && ok; ++i) ok = open_stream(kinds[i], i, ends[i], to_close);
    if (ok) {
      STARTUPINFOW startup{};
      startup.cb = sizeof startup;
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdInput = ends[0].theirs;
      startup.hStdOutput = ends[1].theirs;
      startup.hStdError = ends[2].theirs;
      // A console program whose streams are ours needs no console window.
      const DWORD flags = kinds[1] != ChildStream::inherit ? CREATE_NO_WINDOW : 0;
      started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                               &startup, &info);
    }
    for (HANDLE h : to_close) CloseHandle(h);
    if (started)
      for (int i = 0; i < 3; ++i) handle->ends[i] = std::move(ends[i].ours);
  }
  if (!started) return false;
  CloseHandle(info.hThread);
  handle->process.reset(info.hProcess);
  handle->pid = info.dwProcessId;
  child.handle_ = std::move(handle);
  return true;
}

// Writing to a pipe nobody reads is an error here, never a signal.
void ignore_broken_pipe_signal() {}

bool shell_open(const std::string& target, ChildProcess& child) {
  child = ChildProcess{};
  const std::wstring wide = win::wide_path(target);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpVerb = L"open";
  info.lpFile = wide.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return false;
  // The document may have gone to a program already running: no process.
  if (info.hProcess) {
    auto handle = std::make_unique<ChildProcess::Handle>();
    handle->process.reset(info.hProcess);
    handle->pid = GetProcessId(info.hProcess);
    child.handle_ = std::move(handle);
  }
  return true;
}

// The snapshot gives every process's program name at once; nothing is
// worth remembering between lists.
void list_running_program_names(ProcessNameCache& cache, std::vector<std::string>& names) {
  names.clear();
  ++cache.lists;
  win::Handle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.valid()) return;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.get(), &entry); more;
       more = Process32NextW(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == 0) continue;  // the idle process
    const std::string name = win::narrow(entry.szExeFile);
    if (!name.empty()) names.push_back(name);
  }
}

std::vector<std::string> running_program_names() {
  ProcessNameCache cache;
  std::vector<std::string> names;
  list_running_program_names(cache, names);
  return names;
}

}  // namespace cantoria::platform
