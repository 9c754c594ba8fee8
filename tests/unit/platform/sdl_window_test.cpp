// The SDL window on SDL's off-screen video driver: what ends up in the
// window's pixels, and which events SDL input becomes.
#include "platform/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/backend.h"
#include "text/literal.h"

namespace cantoria::platform {
namespace {

constexpr Rgb kPalette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},   {0, 255, 255},   {255, 0, 0},     {142, 0, 142},
    {68, 34, 34},    {192, 192, 192}, {40, 40, 40},  {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0}, {255, 255, 255},
};
constexpr uint32_t kBlack = 0x000000, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kRed = 0xFF0000;

class SdlWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
  }

  void SetUp() override {
    std::string error;
    if (!kSdlBackend.create(platform_, error)) GTEST_SKIP() << "SDL não iniciou: "_cp << error;
    window_ = static_cast<sdl::SdlWindow*>(platform_.window.get());
    chars_.fill(' ');
    attrs_.fill(0x0F);
    ASSERT_TRUE(open(settings()));
  }

  static WindowSettings settings() {
    WindowSettings s;
    s.font_face = "DejaVu Sans Mono";
    s.char_width = 10;
    s.char_height = 20;
    s.title = "Cantoria";
    return s;
  }

  bool open(const WindowSettings& s) {
    window_->destroy();
    if (!window_->create(s)) return false;
    window_->attach_grid(chars_.data(), attrs_.data(), 80, 25);
    window_->set_palette(kPalette);
    pump();
    return true;
  }

  void pump() {
    window_->pump(platform_.events);
    Event e;
    while (platform_.events.pop(e)) {
    }
  }

  void put(int column, int row, std::string_view text, uint8_t attr) {
    for (size_t i = 0; i < text.size(); ++i) {
      chars_[row * 80 + column + i] = uint8_t(text[i]);
      attrs_[row * 80 + column + i] = attr;
    }
    window_->invalidate(row, column, column + int(text.size()));
  }

  uint32_t pixel(int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window_->sdl_window());
    const uint32_t raw =
        *reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * 4);
    uint8_t r, g, b;
    SDL_GetRGB(raw, s->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  }

  // How many pixels of a rectangle have exactly this colour.
  int count(SDL_Rect area, uint32_t colour) {
    int n = 0;
    for (int y = area.y; y < area.y + area.h; ++y)
      for (int x = area.x; x < area.x + area.w; ++x) n += pixel(x, y) == colour;
    return n;
  }

  std::vector<uint32_t> all_pixels() {
    std::vector<uint32_t> out;
    for (int y = 0; y < 25 * 20; ++y)
      for (int x = 0; x < 80 * 10; ++x) out.push_back(pixel(x, y));
    return out;
  }

  std::vector<Event> events_after(const std::vector<SDL_Event>& input) {
    for (SDL_Event e : input) SDL_PushEvent(&e);
    window_->pump(platform_.events);
    std::vector<Event> out;
    Event e;
    while (platform_.events.pop(e))
      if (e.type != EventType::Expose && e.type != EventType::Resize && e.type != EventType::FocusGained)
        out.push_back(e);
    return out;
  }

  Platform platform_;
  sdl::SdlWindow* window_ = nullptr;
  std::array<uint8_t, 80 * 25> chars_{}, attrs_{};
};

TEST_F(SdlWindowTest, WindowHoldsTheGridInCellsOfTheConfiguredSize) {
  EXPECT_EQ(window_->cell_width(), 10);
  EXPECT_EQ(window_->line_height(), 20);
  int w = 0, h = 0;
  SDL_GetWindowSize(window_->sdl_window(), &w, &h);
  EXPECT_EQ(w, 800);
  EXPECT_EQ(h, 500);
  EXPECT_STREQ(SDL_GetWindowTitle(window_->sdl_window()), "Cantoria");
}

TEST_F(SdlWindowTest, CellsTakeTheColoursOfTheirAttribute) {
  put(0, 0, "AB", 0x1E);  // yellow on blue
  put(2, 0, "C", 0x0F);
  pump();
  const SDL_Rect first{0, 0, 10, 20}, third{20, 0, 10, 20};
  EXPECT_GT(count(first, kBlue), 50);
  EXPECT_GT(count(first, 0xFFFF00), 5);
  EXPECT_EQ(count(first, kBlack), 0);
  EXPECT_GT(count(third, kWhite), 5);
  EXPECT_EQ(count(third, kBlue), 0);
  EXPECT_EQ(pixel(35, 5), kBlack);  // an untouched cell
}

TEST_F(SdlWindowTest, PictureCoversTheTextUntilRemoved) {
  put(0, 1, std::string(20, ' '), 0x10);  // blue cells under the picture
  Picture red{6, 4, std::vector<uint32_t>(24, kRed)};
  window_->set_overlay(&red, 12, 22);
  pump();
  EXPECT_EQ(pixel(12, 22), kRed);
  EXPECT_EQ(pixel(17, 25), kRed);
  EXPECT_EQ(pixel(18, 25), kBlue);
  // Text drawn under the picture later still leaves it on top.
  put(1, 1, "x", 0x1F);
  pump();
  EXPECT_EQ(pixel(12, 22), kRed);
  window_->set_overlay(nullptr, 0, 0);
  pump();
  EXPECT_EQ(pixel(12, 22), kBlue);
}

TEST_F(SdlWindowTest, MagnifierBandDrawsOverTheTopUntilARepaint) {
  put(0, 0, std::string(80, ' '), 0x10);
  pump();
  MagnifierBand band;
  band.zoom = 2;
  band.text = "ab";
  band.highlight = 1;
  band.text_colour = {255, 255, 0};
  band.background_colour = {68, 34, 34};
  band.highlight_colour = {0, 255, 255};
  window_->set_magnifier_band(&band);
  pump();
  const uint32_t brown = 0x442222;
  // Forty characters of twenty pixels, one line of forty.
  EXPECT_EQ(pixel(1, 1), brown);
  EXPECT_EQ(pixel(799, 39), brown);
  EXPECT_NE(pixel(1, 41), brown);
  EXPECT_GT(count({0, 0, 20, 40}, 0xFFFF00), 10);
  EXPECT_EQ(count({0, 0, 20, 40}, 0x00FFFF), 0);
  EXPECT_GT(count({20, 0, 20, 40}, 0x00FFFF), 10);
  // A caret on a row under the band stays hidden by it.
  window_->set_caret(true, 0, 1);
  pump();
  EXPECT_EQ(count({0, 20, 10, 20}, kWhite), 0);
  window_->repaint_all();
  pump();
  EXPECT_EQ(pixel(1, 1), kBlue);
}

TEST_F(SdlWindowTest, CaretIsABarOnTheBaselineOfTheCursorCell) {
  window_->set_caret(true, 5, 3);
  pump();
  const SDL_Rect cell{50, 60, 10, 20};
  EXPECT_EQ(count(cell, kWhite), 20);  // 10 wide, 2 high
  window_->set_caret(false, 5, 3);
  pump();
  EXPECT_EQ(count(cell, kWhite), 0);
}

TEST_F(SdlWindowTest, ScrollingByCopyingPixelsEqualsARepaint) {
  for (int r = 0; r < 25; ++r) put(r, r, "linha " + std::to_string(r), uint8_t(0x10 * (r % 8) + 0x0F));
  pump();
  // What the console does on a line feed at the bottom: a change not yet
  // drawn, then the rows move up in memory and the new bottom row is blank.
  put(0, 10, "mudou", 0x4E);
  std::copy(chars_.begin() + 80, chars_.end(), chars_.begin());
  std::copy(attrs_.begin() + 80, attrs_.end(), attrs_.begin());
  std::fill(chars_.end() - 80, chars_.end(), ' ');
  std::fill(attrs_.end() - 80, attrs_.end(), 0x0F);
  window_->scrolled_up(true);
  pump();
  const std::vector<uint32_t> copied = all_pixels();
  window_->repaint_all();
  pump();
  EXPECT_TRUE(copied == all_pixels());
}

SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode scancode, uint16_t mod = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = scancode;
  e.key.keysym.mod = mod;
  return e;
}

SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

TEST_F(SdlWindowTest, KeysBecomeTheEventsTheConsoleExpects) {
  struct Step {
    const char* name;
    std::vector<SDL_Event> input;
    std::vector<Event> expected;
  };
  const std::vector<Step> steps = {
      {"F1", {key(SDL_KEYDOWN, SDLK_F1, SDL_SCANCODE_F1)}, {{.type = EventType::KeyDown, .vk = vk::kF1}}},
      {"F10 stays with the system",
       {key(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10), key(SDL_KEYUP, SDLK_F10, SDL_SCANCODE_F10)},
       {}},
      {"Control+A",
       {key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL)},
       {{.type = EventType::KeyDown, .vk = 'A', .mods = kModControl},
        {.type = EventType::Char, .ch = 1, .mods = kModControl}}},
      {"Enter",
       {key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN)},
       {{.type = EventType::KeyDown, .vk = vk::kReturn}, {.type = EventType::Char, .ch = 13}}},
      {"Alt+X is a system key",
       {key(SDL_KEYDOWN, SDLK_x, SDL_SCANCODE_X, KMOD_LALT)},
       {{.type = EventType::KeyDown, .vk = 'X', .mods = kModAlt, .system = true}}},
      {"Alt+F4 closes",
       {key(SDL_KEYDOWN, SDLK_F4, SDL_SCANCODE_F4, KMOD_LALT)},
       {{.type = EventType::Close}}},
      {"accented letter", {text("\xc3\xa3")}, {{.type = EventType::Char, .ch = 0xE3}}},
      {"space up",
       {key(SDL_KEYUP, SDLK_SPACE, SDL_SCANCODE_SPACE)},
       {{.type = EventType::KeyUp, .vk = vk::kSpace}}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    const std::vector<Event> got = events_after(s.input);
    ASSERT_EQ(got.size(), s.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(int(got[i].type), int(s.expected[i].type)) << i;
      EXPECT_EQ(got[i].vk, s.expected[i].vk) << i;
      EXPECT_EQ(got[i].ch, s.expected[i].ch) << i;
      EXPECT_EQ(got[i].mods, s.expected[i].mods) << i;
      EXPECT_EQ(got[i].system, s.expected[i].system) << i;
    }
  }
}

TEST_F(SdlWindowTest, MouseButtonsWheelAndClose) {
  SDL_Event right{}, middle{}, wheel_up{}, wheel_flipped{}, still{}, close{};
  right.type = middle.type = SDL_MOUSEBUTTONDOWN;
  right.button.button = SDL_BUTTON_RIGHT;
  middle.button.button = SDL_BUTTON_MIDDLE;
  wheel_up.type = wheel_flipped.type = still.type = SDL_MOUSEWHEEL;
  wheel_up.wheel.y = 1;
  wheel_flipped.wheel.y = 1;
  wheel_flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  const std::vector<Event> got = events_after({right, middle, wheel_up, wheel_flipped, still, close});
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].type, EventType::MouseButton);
  EXPECT_EQ(got[0].button, 2);
  EXPECT_EQ(got[1].button, 3);
  EXPECT_EQ(got[2].wheel, 1);
  EXPECT_EQ(got[3].wheel, -1);
  EXPECT_EQ(got[4].type, EventType::Close);
}

TEST_F(SdlWindowTest, WaitEndsOnWakeFromAnotherThreadOrAQueuedEvent) {
  pump();
  std::thread waker([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window_->wake();
  });
  window_->wait(-1);  // would hang the test if the wake-up were lost
  waker.join();

  platform_.events.push({.type = EventType::AudioBlockDone});
  window_->wait(-1);
}

TEST_F(SdlWindowTest, BadFontsAndAbsurdSizesStillGiveAWindow) {
  const std::filesystem::path broken = std::filesystem::temp_directory_path() / "cantoria_broken_font.ttf";
  std::ofstream(broken) << "isto não é uma fonte"_cp;
  for (const char* face : {"/nao/existe/fonte.ttf", broken.c_str(), "Fonte Que Nao Existe", ""}) {
    SCOPED_TRACE(face);
    WindowSettings s = settings();
    s.font_face = face;
    ASSERT_TRUE(open(s));
    EXPECT_EQ(window_->cell_width(), 10);
    put(0, 0, "A", 0x0F);
    pump();
    EXPECT_GT(count({0, 0, 10, 20}, kWhite), 5);
  }
  std::filesystem::remove(broken);

  WindowSettings huge = settings();
  huge.char_width = -7;
  huge.char_height = 100000;
  ASSERT_TRUE(open(huge));
  EXPECT_EQ(window_->line_height(), sdl::kMaxCharHeight);
  EXPECT_GE(window_->cell_width(), sdl::kMinCharWidth);
}

TEST(SdlCellSize, ConfiguredOrFromTheWorkArea) {
  struct Case {
    int width, height, work_w, work_h, expect_w, expect_h;
  } cases[] = {
      {0, 0, 1024, 734, 13, 28},       {0, 0, 1280, 1024, 16, 39}, {9, 18, 1280, 1024, 9, 18},
      {5000, -1, 1280, 1024, 128, 39}, {1, 2, 1024, 734, 3, 6},    {0, 0, 0, 0, 3, 6},
  };
  for (const Case& c : cases) {
    WindowSettings s;
    s.char_width = c.width;
    s.char_height = c.height;
    const sdl::CellSize cell = sdl::cell_size_for(s, c.work_w, c.work_h);
    EXPECT_EQ(cell.width, c.expect_w) << c.width << "x" << c.height;
    EXPECT_EQ(cell.height, c.expect_h) << c.width << "x" << c.height;
  }
}

}  // namespace
}  // namespace cantoria::platform
