// The commands that drive other programs (DIGITA, ACIONA, CLICA, JANELA,
// CAPTURA, ESPERA with a title) against a desktop that records what it was
// asked, and TRANSFERE on the clipboard.

#include "platform/desktop.h"

#include <functional>
#include <map>
#include <set>

#include "interpreter_fixture.h"
#include "text/literal.h"

namespace cantoria::testing {
namespace {

// A desktop whose layout types ASCII and ç directly and the five accents as
// dead keys (unless `direct_accents` gives it the accented letters too).
class FakeDesktop final : public platform::Desktop {
 public:
  bool windows = true, input = true, direct_accents = false;
  std::vector<platform::DesktopWindow> list;
  std::set<uintptr_t> gone;  // listed, but gone when acted on
  uintptr_t front = 0, focus = 0;
  platform::ScreenRect front_rect{200, 100, 600, 400};
  int frame = 4;
  std::function<void()> on_foreground;  // each time the foreground is asked
  std::vector<std::string> log;

  bool has_windows() override { return windows; }
  bool has_input() override { return input; }
  bool foreground_window(uintptr_t& w) override {
    if (on_foreground) on_foreground();
    w = front;
    return front != 0;
  }
  bool focus_window(uintptr_t& w) override {
    w = focus;
    return focus != 0;
  }
  bool list_windows(std::vector<platform::DesktopWindow>& out) override {
    out = list;
    return true;
  }
  bool window_title(uintptr_t id, std::string& title) override {
    for (const auto& w : list)
      if (w.id == id) title = w.title;
    return true;
  }
  bool window_rect(uintptr_t, platform::ScreenRect& r, int& frame_width) override {
    r = front_rect;
    frame_width = frame;
    return true;
  }
  bool command_window(uintptr_t id, platform::WindowCommand c) override {
    if (gone.count(id)) return false;
    if (c == platform::WindowCommand::normal || c == platform::WindowCommand::maximise) front = id;
    static const char* names[] = {"close", "normal", "maximise", "minimise"};
    log.push_back(std::string(names[static_cast<int>(c)]) + " " + std::to_string(id));
    return true;
  }
  bool virtual_key(int vk, bool down) override {
    if (vk == 200) return false;  // no such key here
    log.push_back("vk " + std::to_string(vk) + (down ? " down" : " up"));
    return true;
  }
  bool layout_has_character(char32_t c) override { return c < 0x80 || c == U'ç' || direct_accents; }
  bool layout_has_dead_key(platform::DeadKey) override { return true; }
  bool type_character(char32_t c) override {
    log.push_back("type " + std::string(1, static_cast<char>(unicode_to_cp1252(c))));
    return true;
  }
  bool type_dead_key(platform::DeadKey k) override {
    static const char* names[] = {"grave", "acute", "circumflex", "tilde", "diaeresis"};
    log.push_back(std::string("dead ") + names[static_cast<int>(k)]);
    return true;
  }
  bool character_key(char32_t c, bool down) override {
    log.push_back("key " + std::string(1, static_cast<char>(c)) + (down ? " down" : " up"));
    return true;
  }
  bool mouse_move(int x, int y) override {
    log.push_back("move " + std::to_string(x) + " " + std::to_string(y));
    return true;
  }
  bool mouse_button(bool down) override {
    log.push_back(down ? "button down" : "button up");
    return true;
  }
};

class DesktopTest : public InterpreterTest {
 protected:
  void SetUp() override { start(); }
  void start() {
    InterpreterTest::start();
    auto owned = std::make_unique<FakeDesktop>();
    desktop = owned.get();
    rt.automation.desktop = std::move(owned);
  }
  FakeDesktop* desktop = nullptr;
};

using Log = std::vector<std::string>;

TEST_F(DesktopTest, TypedTextAndKeysReachTheDesktopInOrder) {
  const Log enter = {"vk 13 down", "vk 13 up"};
  struct Case {
    const char* line;
    bool direct_accents;
    Log events;
  };
  const Case cases[] = {
      {"digita \"olá\""_cp, false, {"type o", "type l", "dead acute", "type a", "vk 13 down", "vk 13 up"}},
      {"digita \"olá\" &"_cp, false, {"type o", "type l", "dead acute", "type a"}},
      {"digita \"Ãç\" &"_cp, false, {"dead tilde", "type A", "type ç"_cp}},
      {"digita \"à\" &"_cp, true, {"type à"_cp}},  // the layout has the letter
      {"aciona \"CTRL+SHIFT+ESC\"",
       false,
       {"vk 16 down", "vk 17 down", "vk 27 down", "vk 27 up", "vk 16 up", "vk 17 up"}},
      {"aciona \"alt+f4\"", false, {"vk 18 down", "vk 115 down", "vk 115 up", "vk 18 up"}},
      {"aciona \"#65\"", false, {"vk 65 down", "vk 65 up"}},
      {"aciona \"pagedn\"", false, {"vk 34 down", "vk 34 up"}},
      {"aciona \"ctrl+c\"", false, {"vk 17 down", "vk 67 down", "vk 67 up", "vk 17 up"}},
      {"aciona \"ctrl+.\"", false, {"vk 17 down", "key . down", "key . up", "vk 17 up"}},
      {"aciona \"a\"", false, {"key a down", "key a up"}},
      {"aciona \"A\"", false, {"key A down", "key A up"}},
  };
  for (const Case& c : cases) {
    start();
    desktop->direct_accents = c.direct_accents;
    EXPECT_TRUE(run({c.line})) << c.line;
    EXPECT_EQ(desktop->log, c.events) << c.line;
  }
}

TEST_F(DesktopTest, KeyNamesThatDoNotExistFailWithoutPressingAnything) {
  for (const char* line :
       {"aciona \"SHIFT+CTRL+ESC\"", "aciona \"#A\"", "aciona \"ab\"", "aciona \"\"", "aciona \"CTRL+\"",
        "aciona \"#300\"", "aciona \"F13\"", "aciona \"x\" y", "digita \"x\" y", "aciona \"#200\""}) {
    start();
    EXPECT_FALSE(run({line})) << line;
    if (std::string_view(line) != "aciona \"#200\"") {
      EXPECT_EQ(desktop->log, Log{}) << line;
    }
  }
}

TEST_F(DesktopTest, ClicksFromTheScreenOrTheForegroundWindow) {
  struct Case {
    const char* line;
    bool ok;
    Log events;
  };
  const Case cases[] = {
      {"clica tela 100, 200", true, {"move 100 200", "button down", "button up"}},
      {"clica nulo 10 10", true, {"move 214 114"}},  // left + frame, top + 4
      {"clica duplo tela 5,6", true, {"move 5 6", "button down", "button up", "button down", "button up"}},
      {"clica tela 1", false, {}},
      {"clica tela x 2", false, {}},
      {"clica nulo tela 1 2 3", false, {"move 1 2"}},  // acted, then the rest fails
  };
  for (const Case& c : cases) {
    start();
    desktop->front = 7;
    EXPECT_EQ(run({c.line}), c.ok) << c.line;
    EXPECT_EQ(desktop->log, c.events) << c.line;
  }
}

TEST_F(DesktopTest, WindowsAreFoundByTitlePatternTopmostFirst) {
  auto windows = [] {
    std::vector<platform::DesktopWindow> list = {
        {1, "Cantoria", true, false, true},
        {2, "Editor de Texto", true, false, true},
        {6, "Notas desativadas", true, false, false},
        {3, "Bloco de notas", false, true, true},
        {4, "", true, false, true},
        {5, "Oculta", false, false, true},
        {8, "Configurações do sistema", true, false, true},  // utf8-literal
    };
    return list;
  };
  struct Case {
    const char* line;
    std::string status;
    Log events;
  };
  const Case cases[] = {
      {"janela minimiza \"*editor\"", "0", {"minimise 2"}},
      {"janela normal \"NOTAS*\"", "0", {"normal 3"}},  // the disabled one is passed over
      {"janela maximiza \"*bloco de notas*\"", "0", {"maximise 3"}},
      {"janela fecha \"*bloco*\"", "1", {}},
      {"janela fecha \"de\"", "0", {"close 2"}},
      {"janela fecha \"*oculta\"", "1", {}},
      {"janela fecha \"nada como isto\"", "1", {}},
      {"janela normal \"*CONFIGURAÇÕES\""_cp, "0", {"normal 8"}},
      // Nothing to look for finds nothing, whatever the command.
      {"janela fecha \"\"", "1", {}},
      {"janela minimiza \"\"", "1", {}},
      {"janela maximiza v", "1", {}},  // a variable never set
      {"janela normal \"**\"", "1", {}},  // only a title that is empty, and none is
      // A lone star, written on purpose, asks for any title: the topmost.
      {"janela fecha \"*\"", "0", {"close 1"}},
  };
  for (const Case& c : cases) {
    start();
    desktop->list = windows();
    ASSERT_TRUE(run({c.line, "checa s"})) << c.line;
    EXPECT_EQ(var('S'), c.status) << c.line;
    EXPECT_EQ(desktop->log, c.events) << c.line;
  }
  start();
  EXPECT_FALSE(run({"janela abre \"x\""}));
  EXPECT_FALSE(run({"janela fecha"}));
}

TEST_F(DesktopTest, AWindowGoneBeforeTheActionLeavesTheNextMatch) {
  desktop->list = {{2, "Editor um", true, false, true}, {3, "Editor dois", true, false, true}};
  desktop->gone = {2};
  ASSERT_TRUE(run({"janela fecha \"*editor\"", "checa s"}));
  EXPECT_EQ(desktop->log, Log{"close 3"});
  EXPECT_EQ(var('S'), "0");
  desktop->gone = {2, 3};
  desktop->log.clear();
  ASSERT_TRUE(run({"janela fecha \"*editor\"", "checa s"}));
  EXPECT_EQ(var('S'), "1");
}

TEST_F(DesktopTest, CapturaReadsTitlesFocusAndTheCurrentField) {
  const std::string long_title(300, 'x');
  desktop->list = {{2, "Ação — 1", true, false, true}, {9, long_title, true, false, true}};  // utf8-literal
  desktop->front = 2;
  ASSERT_TRUE(run({"captura título t"_cp, "captura ATIVA a", "captura foco f", "captura outra o"}));
  EXPECT_EQ(var('T'), "Ação — 1"_cp);
  EXPECT_EQ(var('A'), "Ação — 1"_cp);
  EXPECT_EQ(var('F'), "");  // the focus is not in our own window
  EXPECT_EQ(var('O'), "");
  desktop->front = 9;
  ASSERT_TRUE(run({"captura titulo t"}));
  EXPECT_EQ(var('T'), std::string(254, 'x'));

  start();
  rt.platform->clipboard->set_text("campo copiado");
  ASSERT_TRUE(run({"captura campo c"}));
  EXPECT_EQ(var('C'), "campo copiado");
  EXPECT_EQ(desktop->log, (Log{"vk 36 down", "vk 36 up", "vk 16 down", "vk 35 down", "vk 35 up", "vk 16 up",
                               "vk 17 down", "vk 45 down", "vk 45 up", "vk 17 up"}));
  EXPECT_FALSE(run({"captura titulo"}));
}

TEST_F(DesktopTest, EsperaWatchesTheForegroundTitle) {
  desktop->list = {{2, "Outra", true, false, true},
                   {3, "Download concluído", true, false, true}};  // utf8-literal
  desktop->front = 2;
  int checks = 0;
  desktop->on_foreground = [&] {
    if (++checks == 3) desktop->front = 3;
  };
  ASSERT_TRUE(run({"espera 5 \"CONCLUÍDO\""_cp, "checa s"_cp}));
  EXPECT_EQ(var('S'), "0");
  EXPECT_EQ(checks, 3);

  checks = 0;
  desktop->front = 2;
  desktop->on_foreground = [&] { ++checks; };
  ASSERT_TRUE(run({"espera ms 5 \"nunca\"", "checa s"}));
  EXPECT_EQ(var('S'), "1");
  EXPECT_EQ(checks, 10);  // two looks a second, whatever the unit
  checks = 0;
  ASSERT_TRUE(run({"espera 0 \"nunca\"", "checa s"}));
  EXPECT_EQ(var('S'), "1");
  EXPECT_EQ(checks, 0);
}

TEST_F(DesktopTest, WithoutWindowSystemTheCommandsTellOnceAndGoOn) {
  desktop->windows = false;
  ASSERT_TRUE(run({"digita \"abc\"", "aciona \"ctrl+c\"", "clica 1 2", "janela fecha \"x\"", "checa s",
                   "captura titulo t", "espera 1 \"x\"", "checa e"}));
  EXPECT_EQ(desktop->log, Log{});
  EXPECT_EQ(var('S'), "1");
  EXPECT_EQ(var('E'), "1");
  EXPECT_EQ(var('T'), "");
  const std::vector<std::string> heard = said();
  EXPECT_EQ(std::count_if(
                heard.begin(), heard.end(),
                [](const std::string& s) { return s.find("Sem sistema de janelas") != std::string::npos; }),
            1);
  EXPECT_FALSE(run({"clica 1"}));  // arguments are still checked
}

using TransfereTest = InterpreterTest;

TEST_F(TransfereTest, MovesTextBothWaysThroughTheClipboard) {
  ASSERT_TRUE(run({"seja $url \"http://127.0.0.1/v?id=1 ção\""_cp, "transfere de $url", "transfere para x"}));
  EXPECT_EQ(var('X'), "http://127.0.0.1/v?id=1 ção"_cp);
  std::string on_clipboard;
  ASSERT_TRUE(rt.platform->clipboard->get_text(on_clipboard));
  EXPECT_EQ(on_clipboard, "http://127.0.0.1/v?id=1 ção");  // utf8-literal
}

TEST_F(TransfereTest, KeywordAndVariableAreRequired) {
  for (const char* line : {"transfere $x", "transfere de", "transfere de x y", "transfere para \"x\""}) {
    start();
    EXPECT_FALSE(run({line})) << line;
  }
  start();
  EXPECT_TRUE(run({"TRANSFERE Para y"}));
  EXPECT_EQ(var('Y'), "");  // nothing on the clipboard yet
}

}  // namespace
}  // namespace cantoria::testing
