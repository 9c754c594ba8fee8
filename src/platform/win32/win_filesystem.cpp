// Files and folders through the wide entry points, so every name a script
// can spell in Windows-1252 reaches the disk whatever the system's code page.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <memory>
#include <random>

#include "platform/filesystem.h"
#include "platform/locations.h"
#include "platform/win32/win_text.h"

namespace cantoria::platform {

using win::Handle;
using win::path_from_system;
using win::wide_path;

namespace {

constexpr int64_t kEpochDifference100ns = 116444736000000000LL;  // 1601 to 1970

// Opens for reading the attributes, following links; folders too.
Handle open_for_identity(const std::string& path) {
  return Handle(CreateFileW(wide_path(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool identity_of(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  Handle h = open_for_identity(path);
  return h.valid() && GetFileInformationByHandle(h.get(), &info);
}

FileKind kind_of(DWORD attributes) {
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::directory;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::other;
  return FileKind::file;
}

constexpr size_t kCopyBlock = 30000;

bool read_block(HANDLE h, char* buffer, size_t size, size_t& got) {
  got = 0;
  while (got < size) {
    DWORD n = 0;
    if (!ReadFile(h, buffer + got, static_cast<DWORD>(size - got), &n, nullptr)) return false;
    if (n == 0) break;
    got += n;
  }
  return true;
}

std::string environment(const wchar_t* name) {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD n = GetEnvironmentVariableW(name, buffer, MAX_PATH + 1);
  if (n == 0 || n > MAX_PATH) return {};
  return path_from_system(std::wstring_view(buffer, n));
}

}  // namespace

FileStatus file_status(const std::string& path) {
  FileStatus status;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!identity_of(path, info)) return status;
  status.kind = kind_of(info.dwFileAttributes);
  const int64_t size = (static_cast<int64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (status.kind == FileKind::file) status.size = size;
  const int64_t written = ((static_cast<int64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                           info.ftLastWriteTime.dwLowDateTime) -
                          kEpochDifference100ns;
  status.stamp.size = size;
  status.stamp.modified_seconds = written / 10000000;
  status.stamp.modified_nanoseconds = (written % 10000000) * 100;
  status.stamp.volume = info.dwVolumeSerialNumber;
  status.stamp.identity = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return status;
}

bool is_file(const std::string& path) {
  const DWORD a = GetFileAttributesW(wide_path(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && kind_of(a) == FileKind::file;
}

bool is_directory(const std::string& path) {
  const DWORD a = GetFileAttributesW(wide_path(path).c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

int64_t file_size(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(wide_path(path).c_str(), GetFileExInfoStandard, &data) ||
      kind_of(data.dwFileAttributes) != FileKind::file)
    return -1;
  return (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool path_exists(const std::string& path) {
  return GetFileAttributesW(wide_path(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool can_read(const std::string& path) {
  const std::wstring wide = wide_path(path);
  const DWORD a = GetFileAttributesW(wide.c_str());
  if (a == INVALID_FILE_ATTRIBUTES) return false;
  Handle h(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING,
                       (a & FILE_ATTRIBUTE_DIRECTORY) ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr));
  return h.valid();
}

bool same_file(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  return identity_of(a, ia) && identity_of(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
         ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

std::vector<DirEntry> list_directory(const std::string& path) {
  std::vector<DirEntry> entries;
  std::string pattern = path.empty() ? std::string(".") : path;
  if (pattern.back() != '/' && pattern.back() != '\\') pattern += '/';
  pattern += '*';
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileExW(wide_path(pattern).c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                              nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring_view name(found.cFileName);
    if (name == L"." || name == L"..") continue;
    FileKind kind = kind_of(found.dwFileAttributes);
    // A link's own attributes say nothing of where it leads.
    if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      const std::string full = (path.empty() ? std::string(".") : path) + "/" + win::narrow(name);
      const DWORD a = GetFileAttributesW(wide_path(full).c_str());
      kind = a == INVALID_FILE_ATTRIBUTES ? FileKind::missing : kind_of(a);
    }
    entries.push_back(DirEntry{win::narrow(name), kind});
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return entries;
}

bool remove_file(const std::string& path) {
  return DeleteFileW(wide_path(path).c_str()) != 0;
}

// Without MOVEFILE_REPLACE_EXISTING the system refuses an existing target,
// except the file itself under another case.
bool rename_without_replacing(const std::string& from, const std::string& to) {
  return MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(), 0) != 0;
}

bool replace_file_with(const std::string& from, const std::string& to) {
  return MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool make_directory(const std::string& path) {
  return CreateDirectoryW(wide_path(path).c_str(), nullptr) != 0;
}

bool remove_directory(const std::string& path) {
  return RemoveDirectoryW(wide_path(path).c_str()) != 0;
}

bool change_directory(const std::string& path) {
  return SetCurrentDirectoryW(wide_path(path).c_str()) != 0;
}

std::string current_directory() {
  const DWORD n = GetCurrentDirectoryW(0, nullptr);
  if (n == 0) return {};
  std::wstring buffer(n, L'\0');
  const DWORD got = GetCurrentDirectoryW(n, buffer.data());
  if (got == 0 || got >= n) return {};
  return path_from_system(std::wstring_view(buffer.data(), got));
}

CopyResult copy_file(const std::string& from, const std::string& to) {
  const std::wstring source = wide_path(from);
  const DWORD attributes = GetFileAttributesW(source.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
    return CopyResult::source_unopened;
  if (attributes & FILE_ATTRIBUTE_DEVICE) return CopyResult::not_regular;
  Handle in(CreateFileW(source.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.valid()) return CopyResult::source_unopened;
  // Onto itself the copy would replace the file with the file: nothing to do.
  if (same_file(from, to)) return CopyResult::same_file;
  ReplacingFile out(to);
  if (out.state() == ReplacingFile::State::refused_special)
    return is_directory(to) ? CopyResult::target_unopened : CopyResult::not_regular;
  if (!out.stream()) return CopyResult::target_unopened;
  auto buffer = std::make_unique<char[]>(kCopyBlock);
  for (;;) {
    size_t got = 0;
    const bool ok = read_block(in.get(), buffer.get(), kCopyBlock, got);
    if (got > 0 && std::fwrite(buffer.get(), 1, got, out.stream()) != got) return CopyResult::write_failed;
    if (!ok) return CopyResult::read_failed;
    if (got < kCopyBlock) return out.commit() ? CopyResult::copied : CopyResult::write_failed;
  }
}

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
  const DWORD attributes = GetFileAttributesW(wide_path(target).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))) {
    state_ = State::refused_special;
    return;
  }
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  const size_t cut = target.find_last_of("/\\");
  const std::string folder = cut == std::string::npos ? std::string(".") : target.substr(0, cut);
  const std::string base = cut == std::string::npos ? target : target.substr(cut + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string path = folder + "/~" + base + ".";
    for (int i = 0; i < 8; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
    HANDLE h = CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (GetLastError() != ERROR_FILE_EXISTS) return;
      continue;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
      CloseHandle(h);
      DeleteFileW(wide_path(path).c_str());
      return;
    }
    file_ = _fdopen(fd, "wb");
    if (!file_) {
      _close(fd);
      DeleteFileW(wide_path(path).c_str());
      return;
    }
    temp_ = std::move(path);
    state_ = State::open;
    return;
  }
}

ReplacingFile::~ReplacingFile() {
  discard();
}

void ReplacingFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) DeleteFileW(wide_path(temp_).c_str());
  temp_.clear();
}

bool ReplacingFile::commit() {
  if (state_ != State::open) return state_ == State::committed;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (ok) ok = _commit(_fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok)
    ok = MoveFileExW(wide_path(temp_).c_str(), wide_path(target_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  if (!ok) {
    discard();
    state_ = State::failed;
    return false;
  }
  temp_.clear();
  state_ = State::committed;
  return true;
}

// The temporary folder is the user's own on this system; CREATE_NEW makes
// sure the name was nobody's before.
std::string create_private_temp_file(const std::string& suffix) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  const std::string folder = temp_folder();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = "cantoria-";
    for (int i = 0; i < 10; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    const std::string path = folder + "/" + name + suffix;
    Handle h(CreateFileW(wide_path(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_TEMPORARY, nullptr));
    if (h.valid()) return path;
    if (GetLastError() != ERROR_FILE_EXISTS) return {};
  }
  return {};
}

std::FILE* open_file(const std::string& path, const char* mode) {
  return _wfopen(wide_path(path).c_str(), win::widen(mode).c_str());
}

std::string home_folder() {
  if (std::string home = environment(L"USERPROFILE"); !home.empty()) return home;
  const std::string drive = environment(L"HOMEDRIVE"), path = environment(L"HOMEPATH");
  if (!drive.empty() && !path.empty()) return drive + path;
  return "C:/";
}

}  // namespace cantoria::platform
