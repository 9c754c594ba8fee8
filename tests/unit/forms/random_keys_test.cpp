// Random keys, from a fixed seed, into every interactive form: the line
// input, the menu, the screen review and typing in braille. Whatever comes,
// the form ends (every wait ends), a field never holds more than its
// length, and the cursor and the caret stay on the 80 x 25 grid.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "../test_runtime.h"
#include "console/console.h"
#include "forms/braille.h"
#include "forms/forms_runtime.h"
#include "forms/line_input.h"
#include "forms/menu_form.h"
#include "forms/review.h"
#include "platform/headless/headless.h"
#include "platform/headless/key_notation.h"

namespace cantoria {
namespace {

// The headless window, counting every caret put off the grid.
class CheckedWindow : public platform::HeadlessWindow {
 public:
  using HeadlessWindow::HeadlessWindow;
  void set_caret(bool visible, int column, int row) override {
    if (column < 0 || column >= kConsoleColumns || row < 0 || row >= kConsoleRows) ++off_grid;
    HeadlessWindow::set_caret(visible, column, row);
  }
  int off_grid = 0;
};

// Keys of every kind the forms handle, and a few they do not. Ending keys
// (Enter, Escape, Tab) are among them, so most sequences end their form by
// themselves; the rest end it when the keys run out.
const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> keys = {
      "a",
      "b",
      "z",
      "K",
      "0",
      "7",
      " ",
      ".",
      ",",
      "-",
      "/",
      "{{",
      "ç",  // utf8-literal: the key notation is UTF-8
      "ã",  // utf8-literal: the key notation is UTF-8
      "é",  // utf8-literal: the key notation is UTF-8
      "Ú",  // utf8-literal: the key notation is UTF-8
      "{Enter}",
      "{Esc}",
      "{Tab}",
      "{Bksp}",
      "{Del}",
      "{Ins}",
      "{Home}",
      "{End}",
      "{PgUp}",
      "{PgDn}",
      "{Up}",
      "{Down}",
      "{Left}",
      "{Right}",
      "{F1}",
      "{F2}",
      "{F3}",
      "{F4}",
      "{F5}",
      "{F6}",
      "{F7}",
      "{F8}",
      "{F9}",
      "{F10}",
      "{F11}",
      "{F12}",
      "{Ctrl+Left}",
      "{Ctrl+Right}",
      "{Ctrl+Home}",
      "{Ctrl+End}",
      "{Ctrl+Enter}",
      "{Ctrl+Bksp}",
      "{Shift+Ins}",
      "{Shift+Tab}",
      "{Shift+Home}",
      "{Shift+End}",
      "{Ctrl+c}",
      "{Ctrl+v}",
      "{Ctrl+x}",
      "{Ctrl+b}",
      "{Ctrl+Ins}",
      "{Alt+q}",
      "{Alt+F9}",
      "{Ctrl+Alt+F9}",
      "{Ctrl+F11}",
      "{Ctrl+Shift+F12}",
      "{Press:f}",
      "{Press:d}",
      "{Press:j}",
      "{Press:k}",
      "{Release:f}",
      "{Release:d}",
      "{Release:j}",
      "{Release:k}",
      "{Press:s}",
      "{Release:s}",
      "{Press:space}",
      "{Release:space}",
      "{LClick 40,200}",
      "{WheelUp}",
      "{WheelDown}",
      "{Focus}",
      "{Blur}",
  };
  return keys;
}

enum class Form { LineInput, Menu, Review, Braille };

struct Outcome {
  int form_runs = 0;
  int field_too_long = 0;
  int cursor_off_grid = 0;
  int caret_off_grid = 0;
  int bad_menu_choice = 0;
};

// One runtime typing `keys`, running forms of one kind until the keys run
// out (the program then ends, as when no key can ever come).
void run_forms(Form form, const std::string& keys, std::mt19937& random, Outcome& out) {
  platform::HeadlessOptions options;
  options.fast_clock = true;
  std::string error;
  ASSERT_TRUE(platform::parse_key_notation(keys, options.scripted_keys, error)) << error << " in " << keys;
  const size_t typed = options.scripted_keys.size();
  auto p = std::make_unique<platform::Platform>();
  p->name = "headless";
  auto clock = std::make_unique<platform::HeadlessClock>(true);
  auto window =
      std::make_unique<CheckedWindow>(p->events, p->input, *clock, std::move(options.scripted_keys));
  CheckedWindow& checked = *window;
  p->audio = platform::create_headless_audio(p->events, *window, *clock);
  p->clock = std::move(clock);
  p->window = std::move(window);
  p->clipboard = platform::create_memory_clipboard();
  p->system = platform::create_unknown_system();

  FormsRuntime rt(std::move(p));
  testing::use_test_config(rt, "");
  console_module_start(rt);
  ensure_console_window(rt);
  if (form == Form::Braille) set_braille_mode(rt, 1 + int(random() % 2));
  if (form == Form::Review) {
    for (int r = 1; r <= kConsoleRows; r += 3) {
      rt.console.cursor_row = r - 1;
      rt.console.cursor_column = 0;
      console_write(rt, "Linha de texto " + std::to_string(r) + " para rever, com palavras.");
    }
  }

  int runs = 0;
  while (!rt.quitting) {
    // A form that took no key and did not end the program would loop here.
    if (++runs > int(typed) + 2) {
      ADD_FAILURE() << "a form returned without taking a key: " << keys;
      break;
    }
    const int column = 1 + int(random() % kConsoleColumns);
    const int row = 1 + int(random() % kConsoleRows);
    switch (form) {
      case Form::LineInput:
      case Form::Braille: {
        const int max_length = 1 + int(random() % 120);
        const int width = 1 + int(random() % (kConsoleColumns - column + 1));
        std::string text = random() % 2 ? "texto inicial" : "";
        edit_line(rt, text, column, row, max_length, width, random() % 8 != 0);
        if (int(text.size()) > max_length) ++out.field_too_long;
        break;
      }
      case Form::Menu: {
        const int left = 1 + int(random() % 60), top = 1 + int(random() % 20);
        menu_create(rt, left, top, left + int(random() % 20), top + int(random() % 5));
        const int items = int(random() % 30);
        for (int i = 0; i < items; ++i) menu_add(rt, "Item " + std::to_string(i + 1));
        const MenuChoice choice = menu_run(rt, int(random() % (items + 2)) - 1, random() % 2);
        if (choice.number < 0 || choice.number > items + 1 || (choice.success && choice.number < 1))
          ++out.bad_menu_choice;
        menu_free(rt);
        break;
      }
      case Form::Review:
        review_screen(rt);
        break;
    }
    ++out.form_runs;
    const ConsoleState& c = rt.console;
    if (c.cursor_column < 0 || c.cursor_column > c.window_right - c.window_left + 1 || c.cursor_row < 0 ||
        c.cursor_row > c.window_bottom - c.window_top || c.window_left < 0 ||
        c.window_right >= kConsoleColumns || c.window_top < 0 || c.window_bottom >= kConsoleRows)
      ++out.cursor_off_grid;
  }
  out.caret_off_grid += checked.off_grid;
}

TEST(RandomKeys, TenThousandSequencesLeaveEveryFormSound) {
  std::mt19937 random(20241216);
  const std::vector<std::string>& keys = vocabulary();
  const Form forms[] = {Form::LineInput, Form::Menu, Form::Review, Form::Braille};
  // A runtime per batch of sequences keeps the run short; each sequence is
  // up to 12 keys, typed one after the other into forms of one kind.
  constexpr int kSequences = 10000, kPerRuntime = 25;
  Outcome out;
  for (int batch = 0; batch < kSequences / kPerRuntime; ++batch) {
    std::string typed;
    for (int s = 0; s < kPerRuntime; ++s) {
      const int length = 1 + int(random() % 12);
      for (int k = 0; k < length; ++k) typed += keys[random() % keys.size()];
    }
    run_forms(forms[batch % 4], typed, random, out);
  }
  EXPECT_GT(out.form_runs, kSequences / 4);
  EXPECT_EQ(out.field_too_long, 0);
  EXPECT_EQ(out.cursor_off_grid, 0);
  EXPECT_EQ(out.caret_off_grid, 0);
  EXPECT_EQ(out.bad_menu_choice, 0);
}

}  // namespace
}  // namespace cantoria
