// The console window's drawing costs: a full repaint of the 80 x 25 grid,
// and a typed character from its key event to the screen (speech aside).
// Runs on the display in DISPLAY (a real or virtual X server); without one,
// on SDL's off-screen driver, which leaves out the copy to the X server.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "platform/backend.h"
#include "platform/sdl/sdl_window.h"
#include "runtime/runtime.h"
#include "text/literal.h"

namespace cantoria {
namespace {

constexpr platform::Rgb kPalette[16] = {
    {0, 0, 0},       {0, 0, 255},     {0, 255, 0},   {0, 255, 255},   {255, 0, 0},     {142, 0, 142},
    {68, 34, 34},    {192, 192, 192}, {40, 40, 40},  {128, 128, 255}, {128, 255, 128}, {128, 255, 255},
    {255, 128, 128}, {255, 128, 255}, {255, 255, 0}, {255, 255, 255},
};

const char* choose_driver() {
  if (std::getenv("DISPLAY") == nullptr) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return std::getenv("DISPLAY") ? "X11" : "off-screen";
}

platform::WindowSettings bench_settings() {
  platform::WindowSettings s;
  s.font_face = "DejaVu Sans Mono";
  s.char_width = 13;
  s.char_height = 28;
  s.title = "window_bench";
  return s;
}

// A screen of text in eight colour pairs, every cell drawn each time.
void BM_FullRepaint(benchmark::State& state) {
  const char* driver = choose_driver();
  platform::Platform p;
  std::string error;
  if (!platform::kSdlBackend.create(p, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto& window = static_cast<platform::sdl::SdlWindow&>(*p.window);
  static uint8_t chars[80 * 25], attrs[80 * 25];
  const std::string text = "Cantoria: a janela de texto fala tudo o que escreve. Ação, órgão, pé. "_cp;
  for (int i = 0; i < 80 * 25; ++i) {
    chars[i] = uint8_t(text[i % text.size()]);
    attrs[i] = uint8_t(((i / 80) % 8) << 4 | (15 - (i / 80) % 8));
  }
  if (!window.create(bench_settings())) {
    state.SkipWithError("janela não criada");  // utf8-literal
    return;
  }
  window.attach_grid(chars, attrs, 80, 25);
  window.set_palette(kPalette);
  window.present();
  for (auto _ : state) {
    window.repaint_all();
    window.present();
  }
  state.SetLabel(driver);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMicrosecond);

// A key event in SDL's queue read by the console and echoed: from the event
// to the pixels handed to the window system.
void BM_KeyToScreen(benchmark::State& state) {
  const char* driver = choose_driver();
  std::string error;
  platform::PlatformOptions options;
  options.backends = {"sdl"};
  auto chosen = platform::make_platform(options, error);
  if (!chosen) {
    state.SkipWithError(error.c_str());
    return;
  }
  Runtime rt(std::move(chosen));
  ensure_console_window(rt);
  for (auto _ : state) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = 'a';
    SDL_PushEvent(&e);
    const uint8_t key = console_read_key(rt);
    console_write_char(rt, char(key));
    pump_all_messages(rt);
  }
  state.SetLabel(driver);
}
BENCHMARK(BM_KeyToScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cantoria

BENCHMARK_MAIN();
