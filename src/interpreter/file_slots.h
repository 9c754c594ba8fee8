// The ten file slots of the script language (#0 to #9) and the one directory
// search of BUSCA. A slot holds a text file opened by ABRE or, once the
// network commands open one there, a connection.
#pragma once

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/net.h"

namespace cantoria {

struct InterpreterRuntime;

inline constexpr int kFileSlotCount = 10;

struct FileSlot {
  bool open = false;
  bool connection = false;  // a network connection rather than a file
  std::FILE* file = nullptr;
  std::string name;  // as the script gave it (Windows-1252)
  bool append = false;
  bool at_end = false;  // end of file (or Control+Z) seen by a read
  // A connection's socket and receive buffer.
  net::Socket socket = platform::kNoSocket;
  std::unique_ptr<net::Connection> conn;
};

// BUSCA: one search at a time. The matching entries are collected when the
// search starts (sorted, so a script walks them in a stable order).
struct DirSearch {
  bool active = false;
  bool directories = false;          // a DIR search: directories, else files
  std::vector<std::string> entries;  // names in Windows-1252
  size_t next = 0;
};

struct FileSlots {
  std::array<FileSlot, kFileSlotCount> slots;
  DirSearch search;
};

// True when slot n (0-9) is open, as a file or as a connection.
bool file_slot_open(const InterpreterRuntime& rt, int slot);
bool file_slot_is_connection(const InterpreterRuntime& rt, int slot);

// ESCREVE #n on a file: writes the text, then CR LF when line_break. Returns
// false when the slot holds no open file (the caller reports it); otherwise
// true, with check_status set to 0 when written or to the error code.
bool file_slot_write_line(InterpreterRuntime& rt, int slot, std::string_view text, bool line_break);

// LE #n on a file: one line without its end (CR LF or LF). At the end of the
// file (or at a Control+Z) the line is empty and check_status is 1;
// otherwise check_status is 0, or the error code when the read failed. A
// line longer than kMaxValueBytes is not kept (too_long).
enum class SlotLine { read, not_open, too_long };
SlotLine file_slot_read_line(InterpreterRuntime& rt, int slot, std::string& line);

// Opens a text file on a slot, closing whatever the slot held first. append:
// open at the end, creating the file when missing; else read from the start.
bool file_slot_open_file(InterpreterRuntime& rt, int slot, std::string_view name, bool append);
// Closes the slot's file or connection. False when closing reported an
// error; the slot is closed either way.
bool file_slot_close(InterpreterRuntime& rt, int slot);
// Puts a connection on a slot, closing whatever the slot held first.
void file_slot_set_connection(InterpreterRuntime& rt, int slot, net::Socket socket);
// The connection of an open connection slot, or null.
net::Connection* file_slot_connection(InterpreterRuntime& rt, int slot);
// Closes every file slot and ends the search (process end); connections
// stay until the runtime goes.
void close_all_file_slots(InterpreterRuntime& rt);

}  // namespace cantoria
