#include "automation/desktop_automation.h"

#include <array>

#include "console/console.h"
#include "speech/front_end.h"
#include "text/cp1252.h"
#include "text/encoding.h"
#include "text/readable.h"
#include "text/literal.h"

namespace cantoria {
namespace {

// Accented letters typed as a dead accent and the base letter: the letters
// of each row in the order of their base letters.
struct AccentRow {
  platform::DeadKey accent;
  std::string_view letters;
  std::string_view bases;
};
constexpr std::array<AccentRow, 5> kAccents{{
    {platform::DeadKey::grave, "ÀÈÌÒÙàèìòù"_cpv, "AEIOUaeiou"},
    {platform::DeadKey::acute, "ÁÉÍÓÚÝáéíóúý"_cpv, "AEIOUYaeiouy"},
    {platform::DeadKey::circumflex, "ÂÊÎÔÛâêîôû"_cpv, "AEIOUaeiou"},
    {platform::DeadKey::tilde, "ÃÑÕãñõ"_cpv, "ANOano"},
    {platform::DeadKey::diaeresis, "ÄËÏÖÜäëïöüÿ"_cpv, "AEIOUaeiouy"},
}};
static_assert([] {
  for (const AccentRow& row : kAccents)
    if (row.letters.size() != row.bases.size()) return false;
  return true;
}());

constexpr int kModifierKeys[] = {vk::kShift, vk::kControl, vk::kAlt};

// A whole program's key handling happens between our events (see key_down).
void after_event(FormsRuntime& rt) {
  pump_console_messages(rt);
}

bool one_event(FormsRuntime& rt, AutomationState& st, SynthKey key, bool down) {
  platform::Desktop& d = desktop_of(st);
  const bool sent = key.vk != 0 ? d.virtual_key(key.vk, down) : d.character_key(key.character, down);
  after_event(rt);
  return sent;
}

void pause(FormsRuntime& rt, int ms) {
  if (ms > 0 && !rt.quitting) delay_pumping(rt, static_cast<uint16_t>(ms));
}

}  // namespace

platform::Desktop& desktop_of(AutomationState& st) {
  if (!st.desktop) st.desktop = platform::make_desktop();
  return *st.desktop;
}

bool desktop_ready(FormsRuntime& rt, AutomationState& st, bool input) {
  platform::Desktop& d = desktop_of(st);
  if (!d.has_windows()) {
    if (!st.said_no_desktop) {
      st.said_no_desktop = true;
      write_line_and_speak(rt,
                           "Sem sistema de janelas (X11) nesta sessão: comandos de janelas, teclas e mouse "
                           "não têm efeito."_cp);
    }
    return false;
  }
  if (input && !d.has_input()) {
    if (!st.said_no_desktop_input) {
      st.said_no_desktop_input = true;
      write_line_and_speak(
          rt, "O sistema de janelas não aceita teclas e cliques gerados (falta a extensão XTEST)."_cp);
    }
    return false;
  }
  return true;
}

// Num Lock is a key like the others here: X keeps its state in the server,
// so pressing it is how its state changes.
bool key_down(FormsRuntime& rt, AutomationState& st, SynthKey key, int count, bool release) {
  bool sent = true;
  for (int i = 0; i < count && !rt.quitting; ++i) {
    sent = one_event(rt, st, key, true) && sent;
    if (release) sent = one_event(rt, st, key, false) && sent;
  }
  return sent;
}

bool key_up(FormsRuntime& rt, AutomationState& st, SynthKey key) {
  return one_event(rt, st, key, false);
}

// The modifiers go down in the order Shift, Control, Alt and come up in the
// same order, all within the call.
bool press_key(FormsRuntime& rt, AutomationState& st, SynthKey key, bool control, bool shift, int pause_ms,
               bool alt) {
  const bool held[] = {shift, control, alt};
  bool sent = true;
  for (int i = 0; i < 3; ++i)
    if (held[i]) sent = key_down(rt, st, {kModifierKeys[i], 0}, 1, false) && sent;
  sent = key_down(rt, st, key, 1, true) && sent;
  for (int i = 0; i < 3; ++i)
    if (held[i]) sent = key_up(rt, st, {kModifierKeys[i], 0}) && sent;
  pause(rt, pause_ms);
  return sent;
}

bool accent_of(uint8_t c, platform::DeadKey& accent, char& base) {
  for (const AccentRow& row : kAccents) {
    const size_t at = row.letters.find(static_cast<char>(c));
    if (at != std::string_view::npos) {
      accent = row.accent;
      base = row.bases[at];
      return true;
    }
  }
  return false;
}

void type_char(FormsRuntime& rt, AutomationState& st, uint8_t c, int pause_ms) {
  platform::Desktop& d = desktop_of(st);
  if (c < 32) {
    press_key(rt, st, {c + 64, 0}, true, false, pause_ms, false);
    return;
  }
  const char32_t character = cp1252_to_unicode(c);
  platform::DeadKey accent;
  char base = 0;
  if (c >= 128 && !d.layout_has_character(character) && accent_of(c, accent, base) &&
      d.layout_has_dead_key(accent)) {
    d.type_dead_key(accent);
    after_event(rt);
    d.type_character(static_cast<char32_t>(base));
  } else {
    d.type_character(character);
  }
  after_event(rt);
  pause(rt, pause_ms);
}

void type_text(FormsRuntime& rt, AutomationState& st, std::string_view text, int pause_ms) {
  for (char c : text) {
    if (rt.quitting) return;
    type_char(rt, st, static_cast<uint8_t>(c), pause_ms);
  }
}

void tap_char(FormsRuntime& rt, AutomationState& st, uint8_t c) {
  if (c < 32 || c > 127) {
    type_char(rt, st, c, 1);
    return;
  }
  const SynthKey key{0, static_cast<char32_t>(c)};
  key_down(rt, st, key, 1, false);
  pause(rt, 1);
  key_up(rt, st, key);
  pause(rt, 1);
}

void mouse_move(FormsRuntime& rt, AutomationState& st, int x, int y) {
  desktop_of(st).mouse_move(x, y);
  after_event(rt);
}

void mouse_click(FormsRuntime& rt, AutomationState& st, int x, int y) {
  platform::Desktop& d = desktop_of(st);
  d.mouse_move(x, y);
  d.mouse_button(true);
  d.mouse_button(false);
  after_event(rt);
}

void mouse_double_click(FormsRuntime& rt, AutomationState& st, int x, int y) {
  platform::Desktop& d = desktop_of(st);
  d.mouse_move(x, y);
  for (int i = 0; i < 2; ++i) {
    d.mouse_button(true);
    d.mouse_button(false);
  }
  after_event(rt);
}

bool title_matches(std::string_view title, std::string_view pattern) {
  // An empty pattern (an empty variable, say) finds no window: it must never
  // pick whichever window happens to come first. A lone star still asks
  // for any title that begins with nothing, as written.
  if (pattern.empty()) return false;
  const bool at_start = pattern.front() == '*';
  if (at_start) pattern.remove_prefix(1);
  const bool at_end = !pattern.empty() && pattern.back() == '*';
  if (at_end) pattern.remove_suffix(1);
  if (at_start && at_end) return title == pattern;
  if (at_start) return title.substr(0, pattern.size()) == pattern;
  if (at_end) return title.size() >= pattern.size() && title.substr(title.size() - pattern.size()) == pattern;
  return title.find(pattern) != std::string_view::npos;
}

std::string window_title_1252(AutomationState& st, uintptr_t window, size_t limit) {
  std::string utf8;
  if (!desktop_of(st).window_title(window, utf8)) return {};
  std::string title = utf8_to_readable_cp1252(utf8);
  if (title.size() > limit) title.resize(limit);
  return title;
}

std::string foreground_title(AutomationState& st, size_t limit) {
  uintptr_t window = 0;
  if (!desktop_of(st).foreground_window(window)) return {};
  return window_title_1252(st, window, limit);
}

void wait_until_foreground(FormsRuntime& rt, AutomationState& st, uintptr_t window) {
  for (int i = 0; i < 20 && !rt.quitting; ++i) {
    uintptr_t front = 0;
    if (desktop_of(st).foreground_window(front) && front == window) return;
    delay_pumping(rt, 50);
  }
}

bool wait_for_foreground_title(FormsRuntime& rt, AutomationState& st, int64_t checks,
                               std::string_view wanted) {
  // Without a window system the title never comes, but the wait is kept so
  // that a script polling in a loop does not spin.
  const bool can_look = desktop_ready(rt, st, false);
  for (int64_t i = 0; i < checks && !rt.quitting; ++i) {
    if (can_look && text::upper_high_range(foreground_title(st, 249)).find(wanted) != std::string::npos)
      return true;
    delay_pumping(rt, 500);
  }
  return false;
}

}  // namespace cantoria
