// The terminal backend on a pseudo-terminal: raw mode while the window
// exists and the terminal restored after, keys typed on the terminal as
// events, the grid drawn as text, waits that a wake-up ends, and the
// machine's power report.
#include "platform/terminal/terminal_backend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "platform/backend.h"

namespace cantoria::platform {
namespace {

class TerminalBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "pt_BR.UTF-8", 1);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    std::string error;
    ASSERT_TRUE(create_terminal_platform_on(platform_, slave_, slave_, error)) << error;
    window_ = platform_.window.get();
  }
  void TearDown() override {
    platform_.window.reset();  // closes the terminal side
    close(master_);
  }

  // Everything the program has written to the terminal so far.
  std::string output() {
    std::string out;
    char buf[4096];
    pollfd fd{master_, POLLIN, 0};
    while (poll(&fd, 1, 50) > 0 && (fd.revents & POLLIN)) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, size_t(n));
    }
    return out;
  }

  termios settings() {
    termios t{};
    tcgetattr(slave_, &t);
    return t;
  }

  Platform platform_;
  Window* window_ = nullptr;
  int master_ = -1, slave_ = -1;
};

TEST_F(TerminalBackendTest, RawWhileOpenAndRestoredAfter) {
  EXPECT_FALSE(platform_.caps.key_up);
  EXPECT_FALSE(platform_.caps.magnifier_band);
  ASSERT_TRUE(settings().c_lflag & ECHO);
  WindowSettings s;
  s.title = "T\xedtulo";  // Título in Windows-1252
  ASSERT_TRUE(window_->create(s));
  EXPECT_FALSE(settings().c_lflag & (ECHO | ICANON | ISIG));
  const std::string opened = output();
  EXPECT_NE(opened.find("\x1b[?1049h"), std::string::npos);  // alternate screen
  EXPECT_NE(opened.find("\x1b]2;T\xc3\xadtulo\x07"), std::string::npos);

  window_->destroy();
  EXPECT_TRUE(settings().c_lflag & ECHO);
  EXPECT_TRUE(settings().c_lflag & ICANON);
  const std::string closed = output();
  EXPECT_NE(closed.find("\x1b[?1049l"), std::string::npos);
  EXPECT_NE(closed.find("\x1b[?25h"), std::string::npos);  // cursor visible again
}

TEST_F(TerminalBackendTest, TypedKeysBecomeEventsAndTheGridBecomesText) {
  std::array<uint8_t, 80 * 25> chars{}, attrs{};
  chars.fill(' ');
  attrs.fill(0x0F);
  ASSERT_TRUE(window_->create({}));
  window_->attach_grid(chars.data(), attrs.data(), 80, 25);
  output();

  const std::string typed = "\x1b[Ax\xc3\xa7";  // Up, x, ç
  ASSERT_EQ(write(master_, typed.data(), typed.size()), ssize_t(typed.size()));
  window_->wait(1000);
  window_->pump(platform_.events);
  std::vector<Event> events;
  for (Event e; platform_.events.pop(e);) events.push_back(e);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].vk, vk::kUp);
  EXPECT_EQ(events[2].type, EventType::Char);
  EXPECT_EQ(events[2].ch, 'x');
  EXPECT_EQ(events[3].ch, 0xE7);

  const char text[] = "Ol\xe1";  // Olá in Windows-1252
  std::copy(text, text + 3, chars.begin() + 80);
  window_->invalidate(1, 0, 3);
  window_->set_caret(true, 3, 1);
  window_->pump(platform_.events);
  const std::string drawn = output();
  EXPECT_NE(drawn.find("\x1b[2;1H"), std::string::npos);
  EXPECT_NE(drawn.find("Ol\xc3\xa1"), std::string::npos);
  EXPECT_NE(drawn.find("\x1b[2;4H\x1b[4 q\x1b[?25h"), std::string::npos);  // caret after the text

  // When the program ends, its last screen stays on the terminal as text.
  window_->destroy();
  const std::string left = output();
  const size_t leave = left.find("\x1b[?1049l");
  ASSERT_NE(leave, std::string::npos);
  EXPECT_NE(left.find("\r\nOl\xc3\xa1\r\n", leave), std::string::npos);
  EXPECT_EQ(left.substr(left.size() - 4), "\xc3\xa1\r\n");  // no blank rows after the last text
}

TEST_F(TerminalBackendTest, WakeEndsAWaitFromAnotherThread) {
  ASSERT_TRUE(window_->create({}));
  std::thread waker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window_->wake();
  });
  window_->wait(-1);  // would hang the test if the wake-up were lost
  waker.join();
}

// The terminal has no power report of its own: it gives the machine's, as
// the window does, not the "no battery" of a machine it knows nothing of.
TEST_F(TerminalBackendTest, PowerComesFromTheMachine) {
  ASSERT_NE(platform_.system, nullptr);
  const std::unique_ptr<System> machine = create_posix_system();
  const System& chosen = *platform_.system;
  const System& real = *machine;
  EXPECT_EQ(typeid(chosen), typeid(real));
}

// A power-supply folder as the kernel lays it out: one folder per supply,
// each with its type and, for batteries, the charge in percent.
class PowerSupplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/cantoria_power_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void supply(const std::string& name, const std::string& type, const std::string& key,
              const std::string& value) {
    const std::filesystem::path dir = std::filesystem::path(root_) / name;
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "type") << type << "\n";
    if (!key.empty()) std::ofstream(dir / key) << value << "\n";
  }

  std::string root_;
};

TEST_F(PowerSupplyTest, BatteryAndMainsAsTheKernelReportsThem) {
  struct Supply {
    const char *name, *type, *key, *value;
  };
  struct Case {
    const char* what;
    std::vector<Supply> supplies;
    bool known;
    int percent;
    bool on_mains;
  };
  const Case cases[] = {
      {"nothing", {}, false, -1, false},
      {"laptop unplugged", {{"BAT0", "Battery", "capacity", "57"}, {"AC", "Mains", "online", "0"}}, true, 57, false},
      {"laptop charging", {{"AC", "Mains", "online", "1"}, {"BAT1", "Battery", "capacity", "100"}}, true, 100, true},
      {"desktop", {{"AC", "Mains", "online", "1"}}, true, -1, true},
      {"battery without mains", {{"BAT0", "Battery", "capacity", "9"}}, true, 9, false},
      {"charge unreadable", {{"BAT0", "Battery", "capacity", "muito"}, {"AC", "Mains", "online", "1"}}, true, -1,
       true},
      {"other supplies only", {{"hidpp_battery_0", "USB", "", ""}}, false, -1, false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    for (const Supply& s : c.supplies) supply(s.name, s.type, s.key, s.value);
    int percent = 0;
    bool on_mains = true;
    EXPECT_EQ(create_power_supply_system(root_)->power_status(percent, on_mains), c.known) << c.what;
    EXPECT_EQ(percent, c.percent) << c.what;
    EXPECT_EQ(on_mains, c.on_mains) << c.what;
  }
}

}  // namespace
}  // namespace cantoria::platform
