#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/filesystem.h"
#include "platform/locations.h"

namespace cantoria::platform {
namespace {

FileKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::file;
  if (S_ISDIR(mode)) return FileKind::directory;
  return FileKind::other;
}

struct Fd {
  int fd;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Fills the buffer unless the file ends first, retrying after signals; -1
// on error.
ssize_t read_block(int fd, char* buffer, size_t size) {
  size_t got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, buffer + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

size_t write_block(int fd, const char* data, size_t size) {
  size_t put = 0;
  while (put < size) {
    const ssize_t n = ::write(fd, data + put, size - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    put += static_cast<size_t>(n);
  }
  return put;
}

constexpr size_t kCopyBlock = 30000;

}  // namespace

FileStatus file_status(const std::string& path) {
  FileStatus status;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return status;
  status.kind = kind_of(st.st_mode);
  if (status.kind == FileKind::file) status.size = static_cast<int64_t>(st.st_size);
  status.stamp.size = static_cast<int64_t>(st.st_size);
  status.stamp.modified_seconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  status.stamp.modified_nanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  status.stamp.volume = static_cast<uint64_t>(st.st_dev);
  status.stamp.identity = static_cast<uint64_t>(st.st_ino);
  return status;
}

bool is_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool is_directory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int64_t file_size(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return static_cast<int64_t>(st.st_size);
}

bool path_exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool can_read(const std::string& path) {
  return ::access(path.c_str(), R_OK) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::vector<DirEntry> list_directory(const std::string& path) {
  std::vector<DirEntry> entries;
  DIR* d = ::opendir(path.empty() ? "." : path.c_str());
  if (!d) return entries;
  const std::string prefix = path.empty() ? std::string() : path.back() == '/' ? path : path + "/";
  while (const dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    FileKind kind;
    switch (e->d_type) {
      case DT_REG:
        kind = FileKind::file;
        break;
      case DT_DIR:
        kind = FileKind::directory;
        break;
      case DT_LNK:
      case DT_UNKNOWN: {  // where a link leads, or a file system that does not say
        struct stat st;
        kind = ::stat((prefix + name).c_str(), &st) == 0 ? kind_of(st.st_mode) : FileKind::missing;
        break;
      }
      default:
        kind = FileKind::other;
        break;
    }
    entries.push_back(DirEntry{name, kind});
  }
  ::closedir(d);
  return entries;
}

bool remove_file(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

// The system's rename replaces silently; the check before it keeps the
// Windows rule. A target that is the source itself is a change of case on a
// file system that ignores case, and goes ahead.
bool rename_without_replacing(const std::string& from, const std::string& to) {
  if (path_exists(to) && !same_file(from, to)) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

bool replace_file_with(const std::string& from, const std::string& to) {
  // The bytes reach the disk before the name moves: after a crash the
  // target is the old file or the whole new one.
  const int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced && ::rename(from.c_str(), to.c_str()) == 0;
}

bool make_directory(const std::string& path) {
  return ::mkdir(path.c_str(), 0777) == 0;
}

bool remove_directory(const std::string& path) {
  return ::rmdir(path.c_str()) == 0;
}

bool change_directory(const std::string& path) {
  return ::chdir(path.c_str()) == 0;
}

std::string current_directory() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return buffer;
}

CopyResult copy_file(const std::string& from, const std::string& to) {
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) return CopyResult::source_unopened;
  // A folder opens for reading here but gives no bytes: it is no file to
  // copy, and the target must not be emptied for it.
  struct stat info {};
  if (::fstat(in.fd, &info) != 0 || S_ISDIR(info.st_mode)) return CopyResult::source_unopened;
  // Opening the target empties it: onto itself nothing would be left to read.
  if (same_file(from, to)) return CopyResult::same_file;
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.fd < 0) return CopyResult::target_unopened;
  auto buffer = std::make_unique<char[]>(kCopyBlock);
  for (;;) {
    const ssize_t got = read_block(in.fd, buffer.get(), kCopyBlock);
    if (got < 0) return CopyResult::read_failed;
    if (got == 0) return CopyResult::copied;
    if (write_block(out.fd, buffer.get(), static_cast<size_t>(got)) < static_cast<size_t>(got))
      return CopyResult::write_failed;
    if (static_cast<size_t>(got) < kCopyBlock) return CopyResult::copied;
  }
}

std::string create_private_temp_file(const std::string& suffix) {
  std::string path = temp_folder() + "/cantoria-XXXXXX" + suffix;
  const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

std::FILE* open_file(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace cantoria::platform
