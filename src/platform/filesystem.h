// The file system as the rest of the system sees it: paths are native
// (UTF-8 on Linux), as file_paths.h produces them from script names. Every
// call answers for itself and keeps no state, so the functions are free;
// each operating system implements them in its own folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace cantoria::platform {

enum class FileKind { missing, file, directory, other };

// What tells one version of a file from the next: when any part differs, the
// file was written, replaced or swapped for another since the stamp was taken.
struct ChangeStamp {
  int64_t size = -1;
  int64_t modified_seconds = 0;
  int64_t modified_nanoseconds = 0;
  uint64_t volume = 0;  // with `identity`, the file itself rather than its name
  uint64_t identity = 0;
  friend bool operator==(const ChangeStamp&, const ChangeStamp&) = default;
};

// Status of what a path names; symbolic links are followed.
struct FileStatus {
  FileKind kind = FileKind::missing;
  int64_t size = -1;
  ChangeStamp stamp;
};

FileStatus file_status(const std::string& path);
bool is_file(const std::string& path);
bool is_directory(const std::string& path);
// Size of a file in bytes; -1 when the path is not a file.
int64_t file_size(const std::string& path);
// The name is taken, even by a link that leads nowhere.
bool path_exists(const std::string& path);
// The file may be opened for reading.
bool can_read(const std::string& path);
// Both names lead to one and the same file.
bool same_file(const std::string& a, const std::string& b);

struct DirEntry {
  std::string name;  // native, without the folder
  FileKind kind;     // of what the entry leads to (links followed)
};
// Entries of a folder in the order the system gives them, without "." and
// "..". Empty when the folder cannot be read.
std::vector<DirEntry> list_directory(const std::string& path);

bool remove_file(const std::string& path);
// Renames without ever replacing another file: fails when `to` exists,
// unless it is the very file being renamed (a change of case only).
bool rename_without_replacing(const std::string& from, const std::string& to);
// Puts a finished file in the place of `to` in one step: `to` keeps its old
// bytes until the call, then holds all of `from` (written to the disk first),
// never a mix. False, with both files as they were, when it cannot be done.
bool replace_file_with(const std::string& from, const std::string& to);
bool make_directory(const std::string& path);
bool remove_directory(const std::string& path);
bool change_directory(const std::string& path);
// Empty when it cannot be had.
std::string current_directory();

enum class CopyResult {
  copied,
  same_file,        // both names lead to one file: nothing was done
  source_unopened,  // nothing was touched
  target_unopened,  // the target could not be created or emptied
  read_failed,      // the target keeps what it held
  write_failed,     // the target keeps what it held
  not_regular,      // the source or the target is a FIFO, a device or a folder
};
// Copies the bytes of a file onto `to` through a ReplacingFile: the target
// changes only once the whole copy is on the disk.
CopyResult copy_file(const std::string& from, const std::string& to);

// Makes a new empty file only this user may read, with a name nobody can
// guess, in the temporary folder; its path ends in `suffix`. Empty when it
// cannot be made. The caller removes it.
std::string create_private_temp_file(const std::string& suffix);

// A C stream on a file (modes as fopen's; give "b": bytes go through as
// they are on every system). Names reach the system whatever its code page.
// Only a regular file opens (for writing, a character device such as
// /dev/null too): a FIFO, a device to read or a folder is refused at once
// (file_status tells them apart), where opening it could wait for a writer
// or a reader that never comes, or read without end.
std::FILE* open_file(const std::string& path, const char* mode);

// A file written whole or not at all. The bytes go to a new file of a name
// nobody uses, in the target's own folder; commit() flushes it to the disk
// and only then renames it over the target. Until then, and for ever when
// anything fails, the target keeps what it held; the new file goes with the
// object unless it was committed. A target that exists but is no regular
// file (a FIFO, a device, a folder) is refused. A link is followed: the
// file it leads to is replaced, the link stays.
class ReplacingFile {
 public:
  enum class State { open, refused_special, cannot_create, failed, committed };

  explicit ReplacingFile(const std::string& target);
  ~ReplacingFile();
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Where to write; null unless the state is open.
  std::FILE* stream() const { return file_; }
  State state() const { return state_; }
  // Every byte written and on the disk, the target replaced; false
  // otherwise (the target untouched).
  bool commit();

 private:
  void discard();

  std::string target_;
  std::string temp_;
  std::FILE* file_ = nullptr;
  State state_ = State::cannot_create;
  uint32_t mode_ = 0;  // permissions the new file takes (POSIX)
};

// The next byte of a stream only this thread uses, without taking the
// stream's lock on every byte.
inline int read_byte(std::FILE* file) {
#ifdef _WIN32
  return _fgetc_nolock(file);
#else
  return getc_unlocked(file);
#endif
}

// The user's home folder (native); never empty.
std::string home_folder();

}  // namespace cantoria::platform
