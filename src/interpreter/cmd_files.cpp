// File and directory commands: the file slots (ABRE, FECHA, CHECA), whole
// files (REMOVE, RENOMEIA, REPLICA, TAMARQ), folders (DIR) and the folder
// search (BUSCA). Every name goes through the Windows-path file layer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>

#include "interpreter/file_slots.h"
#include "interpreter/handlers.h"
#include "interpreter/scanner.h"
#include "platform/file_paths.h"
#include "runtime/runtime.h"
#include "speech/front_end.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// REPLICA copies in blocks of this size.
constexpr size_t kCopyBlock = 30000;

struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads exactly up to size bytes, retrying after signals; -1 on error.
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

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The native path for a new name: when the name resolves (ignoring case) to
// the very file being renamed, the last part is taken as written, so a
// rename that only changes case does happen.
std::string rename_target(Runtime& rt, const std::string& old_native, std::string_view new_name) {
  std::string target = to_native_path(rt, new_name);
  if (!same_file(old_native, target)) return target;
  const size_t cut = new_name.find_last_of("\\/");
  const std::string last =
      script_name_to_native(cut == std::string_view::npos ? new_name : new_name.substr(cut + 1));
  const size_t native_cut = target.rfind('/');
  return native_cut == std::string::npos ? last : target.substr(0, native_cut + 1) + last;
}

bool copy_file(Runtime& rt, const std::string& source, const std::string& destination, bool tolerant) {
  const std::string from = to_native_path(rt, source);
  const std::string to = to_native_path(rt, destination);
  Fd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  // Nothing to copy from: with "&" the destination is left as it was (an
  // empty copy would wipe a file the script still has).
  if (in.fd < 0) return tolerant;
  // A copy onto itself would empty the file before reading it.
  if (same_file(from, to)) return true;
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (out.fd < 0) return tolerant;
  auto buffer = std::make_unique<char[]>(kCopyBlock);
  for (;;) {
    const ssize_t got = read_block(in.fd, buffer.get(), kCopyBlock);
    if (got < 0) {
      if (tolerant) return true;
      write_line_and_speak(rt, "Erro no processamento de arquivo " + source);
      return false;
    }
    if (got == 0) return true;
    if (write_block(out.fd, buffer.get(), static_cast<size_t>(got)) < static_cast<size_t>(got)) {
      if (tolerant) return true;
      write_line_and_speak(rt, "Erro na escrita de arquivo " + destination);
      return false;
    }
    if (static_cast<size_t>(got) < kCopyBlock) return true;
  }
}

std::string working_directory() {
  std::string buffer(4096, '\0');
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE || buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::char_traits<char>::length(buffer.c_str()));
  return native_name_to_script(buffer);
}

// The next entry of the running search, or the empty text when it is over.
std::string next_search_entry(Runtime& rt) {
  DirSearch& search = rt.files.search;
  if (!search.active || search.next >= search.entries.size()) {
    search = DirSearch{};
    return {};
  }
  return search.entries[search.next++];
}

}  // namespace

bool cmd_abre(Runtime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool append = take_trailing_ampersand(rest);
  int slot;
  std::string name;
  const bool read = read_file_number(rest, slot) && read_value(rt, rest, name) && !name.empty();
  if (!read || !file_slot_open_file(rt, slot, name, append)) {
    write_line_and_speak(rt, "Erro na abertura do arquivo " + name);
    return false;
  }
  return true;
}

bool cmd_fecha(Runtime& rt, std::string_view args) {
  std::string_view rest = args;
  int slot;
  if (!read_file_number(rest, slot) || !file_slot_close(rt, slot)) {
    write_line_and_speak(rt, "Erro no fechamento do arquivo");
    return false;
  }
  return true;
}

bool cmd_checa(Runtime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot slot;
  if (!read_variable(rt, rest, slot) || !rest.empty()) return false;
  variable(rt, slot) = std::to_string(rt.interp.check_status);
  return true;
}

bool cmd_remove(Runtime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool tolerant = take_trailing_ampersand(rest);
  std::string name;
  if (!read_value(rt, rest, name) || name.empty()) return false;
  if (::unlink(to_native_path(rt, name).c_str()) == 0 || tolerant) return true;
  write_line_and_speak(rt, "Erro no apagamento do arquivo " + name);
  return false;
}

bool cmd_renomeia(Runtime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool tolerant = take_trailing_ampersand(rest);
  std::string old_name, new_name;
  if (!read_value(rt, rest, old_name) || !read_value(rt, rest, new_name) || !rest.empty()) return false;
  const std::string from = to_native_path(rt, old_name);
  const std::string to = rename_target(rt, from, new_name);
  // As on Windows, an existing file is never replaced by a rename.
  struct stat st;
  const bool taken = ::lstat(to.c_str(), &st) == 0 && !same_file(from, to);
  const bool renamed = !taken && !old_name.empty() && ::rename(from.c_str(), to.c_str()) == 0;
  return renamed || tolerant;
}

bool cmd_replica(Runtime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool tolerant = take_trailing_ampersand(rest);
  std::string source, destination;
  if (!read_value(rt, rest, source) || !read_value(rt, rest, destination) || !rest.empty()) return false;
  if (source.empty() || destination.empty()) return tolerant;
  return copy_file(rt, source, destination, tolerant);
}

bool cmd_tamarq(Runtime& rt, std::string_view args) {
  std::string_view rest = args;
  std::string name;
  VarSlot slot;
  if (!read_value(rt, rest, name) || !read_variable(rt, rest, slot)) return false;
  variable(rt, slot) = std::to_string(script_file_size(rt, name));
  return true;
}

bool cmd_dir(Runtime& rt, std::string_view args) {
  std::string_view rest = args;
  const bool tolerant = take_trailing_ampersand(rest);
  enum { create, remove, change } op;
  const std::string head = to_upper(rest.substr(0, 7));
  if (head.starts_with("CRIA "))
    op = create;
  else if (head.starts_with("REMOVE "))
    op = remove;
  else if (head.starts_with("TROCA "))
    op = change;
  else
    return false;
  rest = trim(rest.substr(rest.find(' ')));
  std::string name;
  if (!read_value(rt, rest, name) || !rest.empty()) return false;
  const std::string native = to_native_path(rt, name);
  bool ok = !name.empty();
  if (ok) {
    switch (op) {
      case create:
        ok = ::mkdir(native.c_str(), 0777) == 0;
        break;
      case remove:
        ok = ::rmdir(native.c_str()) == 0;
        break;
      case change:
        ok = ::chdir(native.c_str()) == 0;
        break;
    }
  }
  if (ok || tolerant) return true;
  write_line_and_speak(rt, "Erro no processamento do diretório "_cp + name);
  return false;
}

bool cmd_busca(Runtime& rt, std::string_view args) {
  std::string_view rest = args;
  VarSlot slot;
  if (!read_variable(rt, rest, slot) || rest.empty()) return false;
  bool directories = false;
  if (to_upper(rest.substr(0, 3)) == "DIR") {
    directories = true;
    rest = trim(rest.substr(std::min<size_t>(4, rest.size())));
  }
  const std::string head = to_upper(rest.substr(0, 7));
  if (head.starts_with("FIM")) {
    rt.files.search = DirSearch{};
    return true;
  }
  std::string result;
  if (head == "PRÓXIMO"_cp || head == "PROXIMO") {
    rest = trim(rest.substr(7));
    if (!rest.empty()) return false;
    result = next_search_entry(rt);
  } else if (!rest.empty()) {
    std::string pattern;
    if (!read_value(rt, rest, pattern) || !rest.empty()) return false;
    DirSearch& search = rt.files.search;
    search = DirSearch{};
    search.active = true;
    search.directories = directories;
    search.entries = list_matching_entries(rt, pattern, directories);
    result = next_search_entry(rt);
  } else {
    result = working_directory();
  }
  variable(rt, slot) = std::string(trim(result));
  return true;
}

}  // namespace cantoria
