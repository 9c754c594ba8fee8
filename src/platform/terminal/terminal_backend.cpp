// The terminal backend, for machines without a display: the console grid
// drawn in the terminal with colours, keys decoded from terminal input, sound
// through the SDL audio output when a device exists.
//
// A terminal has no key-up events, no way to sample modifiers, no pictures,
// no video and no room for the magnifier band; the capabilities say so.
#include "platform/terminal/terminal_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/terminal/terminal_keys.h"
#include "platform/terminal/terminal_screen.h"
#include "text/encoding.h"

namespace cantoria::platform {
namespace {

using terminal::ColourDepth;

// How long to wait for the rest of an escape sequence before a lone Escape
// counts as the Escape key.
constexpr int kEscapeWaitMs = 30;

// What puts the terminal back as we found it: leave the alternate screen,
// show the cursor in its usual shape, wrap lines again, stop mouse and focus
// reports, restore the title.
constexpr char kRestoreSequence[] =
    "\x1b[0m\x1b[?1006l\x1b[?1003l\x1b[?1000l\x1b[?1004l\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1049l\x1b[23;0t";
constexpr char kEnterSequence[] =
    "\x1b[22;0t\x1b[?1049h\x1b[?7l\x1b[?25l\x1b[?1003h\x1b[?1006h\x1b[?1004h\x1b[2J";

// Signal handlers and the exit handler must be able to restore the terminal
// on any way out, so this one record lives outside the runtime. Only
// async-signal-safe calls touch it from a handler.
struct TerminalRestore {
  std::atomic<bool> active{false};
  int fd = -1;      // the terminal's settings are read and set here
  int out_fd = -1;  // and the restoring sequence written here
  struct termios saved {};
  int wake_fd = -1;  // write end of the wake-up pipe
  // While the window owns the terminal, what libraries write on standard
  // error (sound servers' complaints...) goes to a log instead of over the
  // grid; the real standard error is kept here and comes back with the
  // terminal.
  std::string stderr_log;  // empty: standard error is left alone
  int saved_stderr = -1;
  std::atomic<bool> close_requested{false};
  std::atomic<bool> resized{false};
  std::atomic<bool> continued{false};
  std::atomic<int> close_signals{0};
};
TerminalRestore g_restore;

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= size_t(n);
  }
}

void restore_terminal() {
  if (!g_restore.active.exchange(false)) return;
  write_all(g_restore.out_fd, kRestoreSequence, sizeof kRestoreSequence - 1);
  tcsetattr(g_restore.fd, TCSAFLUSH, &g_restore.saved);
  if (g_restore.saved_stderr >= 0) {
    dup2(g_restore.saved_stderr, STDERR_FILENO);
    close(g_restore.saved_stderr);
    g_restore.saved_stderr = -1;
  }
}

void divert_stderr() {
  if (g_restore.stderr_log.empty() || g_restore.saved_stderr >= 0 || !isatty(STDERR_FILENO)) return;
  int log = ::open(g_restore.stderr_log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (log < 0) log = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (log < 0) return;
  g_restore.saved_stderr = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (g_restore.saved_stderr >= 0) dup2(log, STDERR_FILENO);
  close(log);
}

void poke_wake_pipe() {
  if (g_restore.wake_fd >= 0) {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_restore.wake_fd, &c, 1);
  }
}

// A crash still leaves a usable terminal behind.
void on_fatal_signal(int sig) {
  restore_terminal();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Hang-up and termination end the program at the next pump, like closing
// the window; a second one ends it at once.
void on_close_signal(int sig) {
  if (g_restore.close_signals.fetch_add(1) > 0) on_fatal_signal(sig);
  g_restore.close_requested = true;
  poke_wake_pipe();
}

void on_winch(int) {
  g_restore.resized = true;
  poke_wake_pipe();
}

void on_continue(int) {
  g_restore.continued = true;
  poke_wake_pipe();
}

void install_handlers() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = on_fatal_signal;
  sa.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &sa, nullptr);
  sa.sa_flags = SA_RESTART;
  sa.sa_handler = on_close_signal;
  for (int sig : {SIGHUP, SIGTERM, SIGINT, SIGQUIT}) sigaction(sig, &sa, nullptr);
  sa.sa_handler = on_winch;
  sigaction(SIGWINCH, &sa, nullptr);
  sa.sa_handler = on_continue;
  sigaction(SIGCONT, &sa, nullptr);
}

struct termios raw_mode(const struct termios& saved) {
  struct termios raw = saved;
  // Every key comes to us: no echo, no line editing, no signals from
  // Control+C or Control+Z, no flow control from Control+S and Control+Q.
  raw.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~tcflag_t(OPOST);
  raw.c_lflag &= ~tcflag_t(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~tcflag_t(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

class TerminalWindow final : public Window {
 public:
  TerminalWindow(EventQueue& events, int in_fd, int out_fd, int wake_read, int wake_write)
      : events_(events), in_fd_(in_fd), out_fd_(out_fd), wake_read_(wake_read), wake_write_(wake_write) {
    depth_ = terminal::colour_depth_from_env(std::getenv("COLORTERM"), std::getenv("TERM"));
    utf8_ = terminal::locale_is_utf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
    struct termios t {};
    uint8_t erase = 127;
    if (tcgetattr(in_fd_, &t) == 0 && (t.c_cc[VERASE] == 8 || t.c_cc[VERASE] == 127)) erase = t.c_cc[VERASE];
    decoder_ = terminal::KeyDecoder(erase, utf8_);
    dirty_begin_.assign(rows_, 0);
    dirty_end_.assign(rows_, 0);
    read_size();
  }

  ~TerminalWindow() override {
    destroy();
    g_restore.wake_fd = -1;
    ::close(wake_read_);
    ::close(wake_write_);
    if (in_fd_ > 2) ::close(in_fd_);
  }

  bool create(const WindowSettings& settings) override {
    if (created_) return true;
    struct termios saved {};
    if (tcgetattr(in_fd_, &saved) != 0) return false;
    g_restore.fd = in_fd_;
    g_restore.out_fd = out_fd_;
    g_restore.saved = saved;
    const struct termios raw = raw_mode(saved);
    if (tcsetattr(in_fd_, TCSAFLUSH, &raw) != 0) return false;
    g_restore.active = true;
    divert_stderr();
    write_all(out_fd_, kEnterSequence, sizeof kEnterSequence - 1);
    created_ = true;
    if (!title_set_) set_title(settings.title);
    repaint_all();
    flush();
    return true;
  }

  bool created() const override { return created_; }

  void destroy() override {
    if (!created_) return;
    created_ = false;
    restore_terminal();
    leave_last_screen();
  }

  // The alternate screen goes with the program; what it showed last stays
  // on the terminal, as text, so the user can still read (and review) it.
  void leave_last_screen() {
    if (!grid_.chars || grid_.columns <= 0) return;
    std::vector<std::string> lines;
    for (int r = 0; r < rows_; ++r) {
      std::string line(reinterpret_cast<const char*>(grid_.chars) + size_t(r) * size_t(grid_.columns),
                       size_t(grid_.columns));
      while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
      lines.push_back(std::move(line));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (const std::string& line : lines) {
      text += utf8_ ? cp1252_to_utf8(line) : line;
      text += '\n';  // the terminal is back in its own mode: it adds the CR
    }
    write_all(out_fd_, text.data(), text.size());
  }

  void attach_grid(const uint8_t* chars, const uint8_t* attrs, int columns, int rows) override {
    grid_.chars = chars;
    grid_.attrs = attrs;
    if (columns > 0 && rows > 0) {
      grid_.columns = columns;
      rows_ = rows;
      dirty_begin_.assign(rows_, 0);
      dirty_end_.assign(rows_, 0);
    }
    repaint_all();
  }

  void set_palette(const Rgb colours[16]) override {
    std::copy(colours, colours + 16, palette_);
    repaint_all();
  }

  void invalidate(int row, int col_begin, int col_end) override {
    if (row < 0 || row >= rows_) return;
    col_begin = std::clamp(col_begin, 0, grid_.columns);
    col_end = std::clamp(col_end, 0, grid_.columns);
    if (col_begin >= col_end) return;
    if (dirty_begin_[row] >= dirty_end_[row]) {
      dirty_begin_[row] = col_begin;
      dirty_end_[row] = col_end;
    } else {
      dirty_begin_[row] = std::min(dirty_begin_[row], col_begin);
      dirty_end_[row] = std::max(dirty_end_[row], col_end);
    }
  }

  void scrolled_up(bool) override {
    for (int r = 0; r < rows_; ++r) invalidate(r, 0, grid_.columns);
  }

  void repaint_all() override {
    clear_first_ = true;
    for (int r = 0; r < rows_; ++r) invalidate(r, 0, grid_.columns);
  }

  void set_caret(bool visible, int column, int row) override {
    caret_visible_ = visible;
    caret_column_ = std::clamp(column, 0, grid_.columns - 1);
    caret_row_ = std::clamp(row, 0, rows_ - 1);
    caret_changed_ = true;
  }

  void set_title(std::string_view title_cp1252) override {
    title_set_ = true;
    if (!created_) return;
    std::string title = utf8_ ? cp1252_to_utf8(title_cp1252) : std::string(title_cp1252);
    // Control characters in a title could end the sequence early.
    std::erase_if(title, [](char c) { return uint8_t(c) < 0x20 || c == 0x7F; });
    pending_ += "\x1b]2;" + title + "\x07";
  }

  void show(ShowState) override {}
  bool focused() const override { return focused_; }
  uintptr_t native_handle() const override { return 0; }
  void beep() override { pending_ += '\a'; }
  void set_overlay(const Picture*, int, int) override {}
  void set_magnifier_band(const MagnifierBand*) override {}
  uint8_t modifiers_now() const override { return 0; }
  // A terminal tells cells, not pixels: the cell under the pointer, from the
  // last mouse report (the terminal reports every move while the console runs).
  bool pointer_position(int& x, int& y, bool) const override { return decoder_.pointer(x, y); }

  void work_area(int& width, int& height) const override {
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      width = ws.ws_xpixel;
      height = ws.ws_ypixel;
    } else {
      width = term_columns_ * 8;
      height = term_rows_ * 16;
    }
  }

  void pump(EventQueue& queue) override {
    handle_signals(queue);
    read_input();
    std::vector<Event> out;
    decoder_.decode(out, false);
    if (decoder_.waiting() && !input_ready(kEscapeWaitMs))
      decoder_.decode(out, true);
    else if (decoder_.waiting())
      read_input(), decoder_.decode(out, false);
    for (const Event& e : out) {
      if (e.type == EventType::FocusGained) focused_ = true;
      if (e.type == EventType::FocusLost) focused_ = false;
      queue.push(e);
    }
    flush();
  }

  void wait(int timeout_ms) override {
    if (!events_.empty()) return;
    flush();
    // Bytes of an unfinished sequence: come back soon to decide what they were.
    if (decoder_.waiting() && (timeout_ms < 0 || timeout_ms > kEscapeWaitMs)) timeout_ms = kEscapeWaitMs;
    struct pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    int n;
    do n = ::poll(fds, 2, timeout_ms);
    while (n < 0 && errno == EINTR && !g_restore.close_requested && !g_restore.resized);
    if (n > 0 && (fds[1].revents & POLLIN)) drain_wake_pipe();
  }

  void wake() override {
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_write_, &c, 1);
  }

 private:
  bool input_ready(int timeout_ms) {
    struct pollfd fd = {in_fd_, POLLIN, 0};
    return ::poll(&fd, 1, timeout_ms) > 0 && (fd.revents & POLLIN);
  }

  void read_input() {
    char buf[512];
    // Only what is there now: the descriptor stays blocking, so the shell
    // gets it back as it gave it.
    while (input_ready(0)) {
      const ssize_t n = ::read(in_fd_, buf, sizeof buf);
      if (n <= 0) {
        if (n == 0) g_restore.close_requested = true;  // the terminal went away
        return;
      }
      decoder_.feed(std::string_view(buf, size_t(n)));
    }
  }

  void drain_wake_pipe() {
    char buf[64];
    while (::read(wake_read_, buf, sizeof buf) == ssize_t(sizeof buf)) {
    }
  }

  void handle_signals(EventQueue& queue) {
    drain_wake_pipe();
    if (g_restore.close_requested.exchange(false)) queue.push({.type = EventType::Close});
    if (g_restore.continued.exchange(false) && created_) {
      // Someone stopped and resumed us: the shell may have reset the terminal.
      const struct termios raw = raw_mode(g_restore.saved);
      tcsetattr(in_fd_, TCSAFLUSH, &raw);
      write_all(out_fd_, kEnterSequence, sizeof kEnterSequence - 1);
      repaint_all();
    }
    if (g_restore.resized.exchange(false)) {
      read_size();
      repaint_all();
      queue.push({.type = EventType::Resize});
    }
  }

  void read_size() {
    struct winsize ws {};
    if (ioctl(out_fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      term_columns_ = ws.ws_col;
      term_rows_ = ws.ws_row;
    }
  }

  // Sends what changed: the dirty cells that fit the terminal, then the
  // cursor where the caret is (hidden while no reader waits).
  void flush() {
    if (!created_) return;
    std::string out = std::move(pending_);
    pending_.clear();
    int current_attr = -1;
    bool drew = false;
    if (clear_first_) {
      out += "\x1b[0m\x1b[2J";
      clear_first_ = false;
    }
    for (int r = 0; r < rows_; ++r) {
      const int b = dirty_begin_[r], e = std::min(dirty_end_[r], term_columns_);
      dirty_begin_[r] = dirty_end_[r] = 0;
      if (b >= e || r >= term_rows_) continue;
      if (!drew) out += "\x1b[?25l";
      drew = true;
      terminal::draw_cells(out, grid_, r, b, e, palette_, depth_, utf8_, current_attr);
    }
    if (drew || caret_changed_) {
      caret_changed_ = false;
      if (caret_visible_ && caret_row_ < term_rows_ && caret_column_ < term_columns_) {
        char pos[40];
        std::snprintf(pos, sizeof pos, "\x1b[%d;%dH\x1b[4 q\x1b[?25h", caret_row_ + 1, caret_column_ + 1);
        out += pos;
      } else {
        out += "\x1b[?25l";
      }
    }
    if (!out.empty()) write_all(out_fd_, out.data(), out.size());
  }

  EventQueue& events_;
  int in_fd_, out_fd_, wake_read_, wake_write_;
  bool created_ = false;
  bool title_set_ = false;
  bool focused_ = true;
  ColourDepth depth_ = ColourDepth::Basic16;
  bool utf8_ = true;
  terminal::KeyDecoder decoder_;
  terminal::GridView grid_;
  int rows_ = 25;
  int term_columns_ = 80, term_rows_ = 25;
  Rgb palette_[16] = {{0, 0, 0},       {0, 0, 255},     {0, 255, 0},     {0, 255, 255},
                      {255, 0, 0},     {142, 0, 142},   {68, 34, 34},    {192, 192, 192},
                      {40, 40, 40},    {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
                      {255, 128, 128}, {255, 128, 255}, {255, 255, 0},   {255, 255, 255}};
  std::vector<int> dirty_begin_, dirty_end_;
  bool clear_first_ = false;
  bool caret_visible_ = false, caret_changed_ = false;
  int caret_column_ = 0, caret_row_ = 0;
  std::string pending_;  // title and bell, sent with the next drawing
};

}  // namespace

bool create_terminal_platform_on(Platform& p, int in_fd, int out_fd, std::string& error) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = "sem terminal: " + std::string(std::strerror(errno));
    return false;
  }
  g_restore.wake_fd = pipe_fds[1];
  // The exit and signal handlers are process-wide: install them once.
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit(restore_terminal);
    install_handlers();
  }

  p.name = "terminal";
  p.caps = kTerminalBackend.caps;
  p.window = std::make_unique<TerminalWindow>(p.events, in_fd, out_fd, pipe_fds[0], pipe_fds[1]);
  // The machine's own battery and mains, as the window backend reports them.
  p.system = create_posix_system();
  return true;
}

namespace {

// Both standard streams on a terminal (the runner's --terminal names the
// backend and skips this, falling back to /dev/tty).
bool terminal_probe(std::string& why) {
  if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) return true;
  why = "sem terminal";
  return false;
}

// The log of what libraries say while the terminal shows the program:
// cantoria/terminal.log in $XDG_STATE_HOME (~/.local/state when unset),
// when that folder exists; else they are silenced.
std::string stderr_log_path() {
  const char* state = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  const std::string base = state && *state ? state : (home && *home ? std::string(home) + "/.local/state" : "");
  struct stat info {};
  if (base.empty() || ::stat(base.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "/dev/null";
  const std::string dir = base + "/cantoria";
  ::mkdir(dir.c_str(), 0700);
  return dir + "/terminal.log";
}

bool create_terminal_platform(Platform& p, std::string& error) {
  g_restore.stderr_log = stderr_log_path();
  int in_fd = STDIN_FILENO, out_fd = STDOUT_FILENO;
  if (!isatty(in_fd) || !isatty(out_fd)) {
    in_fd = out_fd = ::open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (in_fd < 0) {
      error = "sem terminal";
      return false;
    }
  }
  if (create_terminal_platform_on(p, in_fd, out_fd, error)) return true;
  if (in_fd > 2) ::close(in_fd);
  return false;
}

// A terminal sends no key-up events and cannot tell which modifiers are
// held, and shows neither pictures nor video.
constexpr Capabilities kTerminalCaps = {
    .key_up = false, .modifier_state = false, .pictures = false, .video = false, .magnifier_band = false};

}  // namespace

const BackendDescriptor kTerminalBackend = {"terminal", kTerminalCaps, true, terminal_probe,
                                            create_terminal_platform};

}  // namespace cantoria::platform
