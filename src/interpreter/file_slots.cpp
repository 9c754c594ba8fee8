#include "interpreter/file_slots.h"

#include <cerrno>

#include "config/script_files.h"
#include "interpreter/interpreter.h"
#include "interpreter/interpreter_runtime.h"
#include "platform/file_paths.h"
#include "platform/filesystem.h"

namespace cantoria {
namespace {

// A text file ends at Control+Z, as the files written by old DOS and
// Windows editors do.
constexpr int kControlZ = 26;
// Reported when the system gave no error number of its own.
constexpr int kGenericIoError = 100;

int io_error_code() {
  return errno != 0 ? errno : kGenericIoError;
}

void set_check_status(InterpreterRuntime& rt, int value) {
  rt.interp.check_status = value;
}

FileSlot* file_slot(InterpreterRuntime& rt, int slot) {
  if (slot < 0 || slot >= kFileSlotCount) return nullptr;
  return &rt.files.slots[slot];
}

FileSlot* open_text_file_slot(InterpreterRuntime& rt, int slot) {
  FileSlot* s = file_slot(rt, slot);
  if (!s || !s->open || s->connection || !s->file) return nullptr;
  return s;
}

}  // namespace

bool file_slot_open(const InterpreterRuntime& rt, int slot) {
  return slot >= 0 && slot < kFileSlotCount && rt.files.slots[slot].open;
}

bool file_slot_is_connection(const InterpreterRuntime& rt, int slot) {
  return file_slot_open(rt, slot) && rt.files.slots[slot].connection;
}

bool file_slot_write_line(InterpreterRuntime& rt, int slot, std::string_view text, bool line_break) {
  FileSlot* s = open_text_file_slot(rt, slot);
  if (!s) return false;
  errno = 0;
  bool ok = std::fwrite(text.data(), 1, text.size(), s->file) == text.size();
  if (ok && line_break) ok = std::fwrite("\r\n", 1, 2, s->file) == 2;
  // Each line goes out at once: the status tells whether it really was
  // written, and nothing is lost if the program is ended.
  if (ok) ok = std::fflush(s->file) == 0;
  set_check_status(rt, ok ? 0 : io_error_code());
  if (!ok) std::clearerr(s->file);
  return true;
}

SlotLine file_slot_read_line(InterpreterRuntime& rt, int slot, std::string& line) {
  FileSlot* s = open_text_file_slot(rt, slot);
  if (!s) return SlotLine::not_open;
  line.clear();
  if (s->at_end) {
    set_check_status(rt, 1);
    return SlotLine::read;
  }
  errno = 0;
  bool got_any = false;
  for (;;) {
    const int c = platform::read_byte(s->file);
    if (c == EOF) {
      if (std::ferror(s->file)) {
        std::clearerr(s->file);
        set_check_status(rt, io_error_code());
        return SlotLine::read;
      }
      s->at_end = true;
      break;
    }
    if (c == kControlZ) {
      s->at_end = true;
      break;
    }
    got_any = true;
    if (c == '\n') break;
    // A file without line ends (or a device that never ends) must not
    // take all the memory.
    if (line.size() >= kMaxValueBytes) {
      line.clear();
      set_check_status(rt, kGenericIoError);
      return SlotLine::too_long;
    }
    line += static_cast<char>(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // A last line without its line end is still a line; the end is reported
  // by the read after it.
  set_check_status(rt, got_any ? 0 : 1);
  return SlotLine::read;
}

bool file_slot_open_file(InterpreterRuntime& rt, int slot, std::string_view name, bool append) {
  FileSlot* s = file_slot(rt, slot);
  if (!s) return false;
  // Reusing a slot must not leak what it held.
  if (s->open) file_slot_close(rt, slot);
  std::FILE* f = nullptr;
  if (append) {
    f = open_script_file(rt.config, name, "ab");
    if (!f) f = open_script_file(rt.config, name, "wb");
  } else if (!script_dir_exists(rt.config, name)) {  // a folder opens on Linux, but is no text file
    f = open_script_file(rt.config, name, "rb");
  }
  if (!f) return false;
  *s = FileSlot{};
  s->open = true;
  s->file = f;
  s->name = std::string(name);
  s->append = append;
  return true;
}

bool file_slot_close(InterpreterRuntime& rt, int slot) {
  FileSlot* s = file_slot(rt, slot);
  if (!s) return false;
  bool ok = true;
  if (s->file) ok = std::fclose(s->file) == 0;
  if (s->connection) {
    net::conn_free(s->conn);
    net::net_close(rt.net, s->socket);
  }
  *s = FileSlot{};
  return ok;
}

void file_slot_set_connection(InterpreterRuntime& rt, int slot, net::Socket socket) {
  FileSlot* s = file_slot(rt, slot);
  if (!s) return;
  if (s->open) file_slot_close(rt, slot);
  *s = FileSlot{};
  s->open = true;
  s->connection = true;
  s->socket = socket;
  s->conn = net::conn_create(socket);
}

net::Connection* file_slot_connection(InterpreterRuntime& rt, int slot) {
  FileSlot* s = file_slot(rt, slot);
  if (!s || !s->open || !s->connection) return nullptr;
  return s->conn.get();
}

void close_all_file_slots(InterpreterRuntime& rt) {
  for (int i = 0; i < kFileSlotCount; ++i)
    if (!rt.files.slots[i].connection) file_slot_close(rt, i);
  rt.files.search = DirSearch{};
}

}  // namespace cantoria
