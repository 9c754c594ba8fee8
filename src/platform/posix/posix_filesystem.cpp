#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

constexpr size_t kCopyBlock = 30000;

// Opens without waiting (a FIFO with nobody at the other end would hold
// open() for ever) and keeps the descriptor only for a regular file, which
// then blocks as usual; for writing, a character device too (/dev/null,
// /dev/full), which takes bytes without waiting. -1 with errno set
// otherwise; ENODEV for a FIFO, a device or a socket, EISDIR for a folder.
int open_regular(const char* path, int flags, mode_t mode = 0666) {
  int fd;
  do fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    if (errno == ENXIO) errno = ENODEV;  // a FIFO nobody reads
    return -1;
  }
  struct stat st {};
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (writing && S_ISCHR(st.st_mode)))) {
    const int error = S_ISDIR(st.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    errno = error;
    return -1;
  }
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
  return fd;
}

// open() flags for an fopen mode ("rb", "wb", "ab", "r+b"...).
bool flags_for_mode(const char* mode, int& flags) {
  const bool plus = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'r':
      flags = plus ? O_RDWR : O_RDONLY;
      return true;
    case 'w':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
      return true;
    case 'a':
      flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
      return true;
    default:
      errno = EINVAL;
      return false;
  }
}

mode_t process_umask() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

std::string folder_of(const std::string& path) {
  const size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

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
  // A folder is no file to copy, and a FIFO or a device would be waited on
  // or read without end: the target must not be touched for either.
  Fd in(open_regular(from.c_str(), O_RDONLY));
  if (in.fd < 0) return errno == ENODEV ? CopyResult::not_regular : CopyResult::source_unopened;
  // Onto itself the copy would replace the file with the file: nothing to do.
  if (same_file(from, to)) return CopyResult::same_file;
  auto buffer = std::make_unique<char[]>(kCopyBlock);
  // A character device (/dev/null, /dev/full) has nothing to replace: the
  // bytes go to it directly.
  if (struct stat target {}; ::stat(to.c_str(), &target) == 0 && S_ISCHR(target.st_mode)) {
    Fd out(open_regular(to.c_str(), O_WRONLY));
    if (out.fd < 0) return CopyResult::target_unopened;
    for (;;) {
      const ssize_t got = read_block(in.fd, buffer.get(), kCopyBlock);
      if (got < 0) return CopyResult::read_failed;
      for (ssize_t put = 0; put < got;) {
        const ssize_t n = ::write(out.fd, buffer.get() + put, static_cast<size_t>(got - put));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CopyResult::write_failed;
        put += n;
      }
      if (static_cast<size_t>(got) < kCopyBlock) return CopyResult::copied;
    }
  }
  ReplacingFile out(to);
  if (out.state() == ReplacingFile::State::refused_special)
    return is_directory(to) ? CopyResult::target_unopened : CopyResult::not_regular;
  if (!out.stream()) return CopyResult::target_unopened;
  for (;;) {
    const ssize_t got = read_block(in.fd, buffer.get(), kCopyBlock);
    if (got < 0) return CopyResult::read_failed;
    if (got > 0 && std::fwrite(buffer.get(), 1, static_cast<size_t>(got), out.stream()) != static_cast<size_t>(got))
      return CopyResult::write_failed;
    if (static_cast<size_t>(got) < kCopyBlock) return out.commit() ? CopyResult::copied : CopyResult::write_failed;
  }
}

ReplacingFile::ReplacingFile(const std::string& target) : target_(target) {
  // The file a link leads to is the one replaced; the link stays a link.
  if (char* resolved = ::realpath(target.c_str(), nullptr)) {
    target_ = resolved;
    std::free(resolved);
  }
  struct stat st {};
  if (::stat(target_.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) {
      state_ = State::refused_special;
      return;
    }
    mode_ = st.st_mode & 07777;
  } else {
    mode_ = 0666 & ~process_umask();
  }
  const size_t cut = target_.rfind('/');
  const std::string base = cut == std::string::npos ? target_ : target_.substr(cut + 1);
  std::string name = folder_of(target_) + "/." + base + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) return;
  ::fchmod(fd, mode_);
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    ::close(fd);
    ::unlink(name.c_str());
    return;
  }
  temp_ = std::move(name);
  state_ = State::open;
}

ReplacingFile::~ReplacingFile() {
  discard();
}

void ReplacingFile::discard() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
}

bool ReplacingFile::commit() {
  if (state_ != State::open) return state_ == State::committed;
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  // A full disk may only show when the blocks are really placed.
  if (ok) ok = ::fsync(::fileno(file_)) == 0;
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (ok) ok = ::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    discard();
    errno = error;
    state_ = State::failed;
    return false;
  }
  temp_.clear();
  state_ = State::committed;
  return true;
}

std::string create_private_temp_file(const std::string& suffix) {
  std::string path = temp_folder() + "/cantoria-XXXXXX" + suffix;
  const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

std::FILE* open_file(const std::string& path, const char* mode) {
  int flags = 0;
  if (!flags_for_mode(mode, flags)) return nullptr;
  const int fd = open_regular(path.c_str(), flags);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, mode);
  if (!file) ::close(fd);
  return file;
}

std::string home_folder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

}  // namespace cantoria::platform
